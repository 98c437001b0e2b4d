#!/usr/bin/env bash
# A desktop at twice the scale on X11 (Xft.dpi: 192): the window is 1440 x
# 1020 at twice the placement constants, and everything it shows is exactly
# the picture at scale 1 with each pixel doubled: the start, a new game begun
# by a click on NOVÁ HRA (the mouse follows the scale), and the game lost with
# the banner's see-through letters (scaled_game in lib.sh). The toolkit's own
# error box is doubled in the same way and closes with a click on its OK.
# Each picture is taken at scale 1 first, in the same run.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

command -v xrdb >/dev/null 2>&1 || skip "xrdb is not installed"
command -v compare >/dev/null 2>&1 || skip "ImageMagick's compare is not installed"

# Room for the window at scale 2.
SCREEN_W=1600
SCREEN_H=1200
start_xvfb
prepare_workdir

# Starts the game and checks that its window is at its place by the rule, at
# the scale's size.
start_game() {
  start_program
  wait_window 10000
  read -r WIN_X WIN_Y <<<"$(placed_at $SCREEN_W $SCREEN_H 0 0)"
  [ "$(window_rect "$WIN")" = "$WIN_X $WIN_Y $WIN_W $WIN_H" ] ||
    fail "at scale $SCALE the window is at $(window_rect "$WIN"), expected $WIN_X $WIN_Y $WIN_W $WIN_H"
  focus_window
}

# The window named $PROGRAM that is not the game window: the error box, its
# rectangle in BOX and its id in BOX_ID.
box_found() {
  local id
  ! program_ended || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  for id in $(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null); do
    BOX=$(window_rect "$id")
    [ "${BOX#* * }" = "$WIN_W $WIN_H" ] || { BOX_ID=$id; return 0; }
  done
  return 1
}

# Starts the game without Start.bmp and keeps its error box as PNG $1.
error_box() {
  local x y w h
  mv "$WORK/Start.bmp" "$TMP/Start.bmp"
  start_program
  wait_until 15000 "no error box" box_found
  wait_until 5000 "the box shows no text" text_shown "$BOX_ID" "$1"
  read -r x y w h <<<"$BOX"
  convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/$1.rgb" -crop "${w}x$h+$x+$y" +repage \
    "$OUT_DIR/$1.png"
}

# Once the error box is closed, the game window comes and Esc ends the game.
after_error_box() {
  wait_until 5000 "the error box does not close" window_gone "$BOX_ID"
  wait_window 10000
  focus_window
  quit_with_escape
  mv "$TMP/Start.bmp" "$WORK/Start.bmp"
}

# Scale 1: no Xft.dpi.
use_scale 1
error_box box1
read -r _ _ box_w box_h <<<"$BOX"
timeout 5 xdotool windowfocus --sync "$BOX_ID" key Return || fail "the box does not take the keyboard"
after_error_box
scaled_game start_game
note "scale 1: the error box, the start, a new game and the lost game taken"

# Scale 2.
echo 'Xft.dpi: 192' | xrdb -merge
use_scale 2
error_box box2
read -r x y w h <<<"$BOX"
[ "$w x $h" = "$((2 * box_w)) x $((2 * box_h))" ] || fail "the error box is $w x $h, at scale 1 $box_w x $box_h"
doubled "$OUT_DIR/box2.png" "$OUT_DIR/box1.png" || fail "the error box is not the one at scale 1 doubled: $WHY"
# OK lies centred, its bottom 16 client pixels above the box's, 25 high: the
# click is on it only where the mouse is brought to client pixels.
xdotool mousemove $((x + w / 2)) $((y + h - 2 * 28)) click 1 mousemove 0 0
after_error_box
note "scale 2: the error box doubled, closed by a click on OK"
scaled_game start_game
note "PASS: at Xft.dpi 192 the window is 1440 x 1020 and shows each pixel doubled"
