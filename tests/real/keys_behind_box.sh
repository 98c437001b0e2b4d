#!/usr/bin/env bash
# Keys typed into the game window while an error box is open do not run once
# the box is closed: a round whose picture is damaged shows one box, the ten
# Spaces and the Esc typed behind it are dropped, and the game goes on.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

launch_game
open_error_box
box=$BOX
note "error box $box is open"

# The game window keeps the keyboard while the box is up, as on some X
# servers and desktops; a player hammers Space and then gives up with Esc.
focus_window
press space space space space space space space space space space Escape

# The box takes the events after the keys: the player presses its OK with
# the mouse, which shows it pressed. Once it does, the keys have come and
# gone, and the box is still open.
box_stays() {
  if ! program_ended; then
    window_viewable "$box" && return 0
    # A program that ends takes its box down first.
    ON_TIMEOUT=box_closed wait_until 2000 "" program_ended
  fi
  wait_exit 1000
  fail "a key typed behind the box ended $PROGRAM (exit code $PROG_RC)"
}
box_closed() { fail "a key typed behind the box closed it"; }
box_shown() {
  box_stays
  text_shown "$box" box-open
}
wait_until 5000 "the error box shows no message" box_shown
read -r bx by bw bh <<<"$(window_rect "$box")"
box_region="$((bx - WIN_X)) $((by - WIN_Y)) $bw $bh"
box_up=$(region_hash box-open $box_region)
ok_pressed() {
  box_stays
  hash_is box-pressed "$box_region" not "$box_up"
}
# OK lies centred at the bottom of the box, 16 pixels above its edge and 25
# high (MessageBox.cpp). A first click in the box's corner takes the place of
# one that SDL drops when it comes within 10 ms of a change of the focus.
ok_x=$((bx + bw / 2))
ok_y=$((by + bh - 16 - 12))
xdotool mousemove $((bx + 4)) $((by + 4)) click 1 mousemove $ok_x $ok_y mousedown 1
wait_until 10000 "the box's OK does not show pressed under the mouse" ok_pressed
box_stays

# The player lets OK go over it: the box closes.
xdotool mouseup 1
park_pointer
wait_until 5000 "the error box does not close with a click on OK" window_gone "$box"

# Nothing typed behind the box runs now: no second box, and the game is
# alive. The game window takes the events after the keys; whatever of them
# came through would have been handled by the time it has.
no_second_box() {
  [ -z "$(boxes)" ] || fail "a key typed behind the box ran after it closed: another box opened"
  ! program_ended || { wait_exit 1000; fail "the Esc typed behind the box ended $PROGRAM after it closed (exit code $PROG_RC)"; }
}
CAUGHT_UP_CHECK=no_second_box caught_up after-box
no_second_box
grep -q "Bitmap image is not valid. (file \"$WORK/Level01.bmp\")" "$OUT_DIR/$PROGRAM.log" ||
  fail "the error log does not name the damaged picture"

focus_window
quit_with_escape
note "PASS: keys behind an error box are dropped"
