#!/usr/bin/env bash
# The toolkit's error box, which draws its text with the game's own fonts,
# so it shows even on an X server without core fonts. Without Start.bmp the
# box titled with the program's name comes first, shows the message and
# takes Enter; then the game window appears and plays on (F2 shows the first
# level).
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"

XVFB_ARGS="-fp built-ins" start_xvfb
prepare_workdir Start.bmp
start_program

# The box: the program's name as its title, smaller than the game window.
box=
box_found() {
  local id width
  ! program_ended || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  for id in $(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null); do
    width=$(xwininfo -id "$id" | awk '/Width:/ { print $2 }')
    [ "$width" != "$WIN_W" ] && box=$id
  done
  [ -n "$box" ]
}
wait_until 15000 "no error box" box_found
grep -q 'Cannot open file ".*/Start.bmp"' "$OUT_DIR/$PROGRAM.log" || fail "the message is not the one for Start.bmp"
# The message is drawn: dark text on the box's face.
wait_until 5000 "the box shows no text" text_shown "$box" box
# The game window is not there yet: the box is modal to start-up.
[ -z "$(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null | grep -vx "$box")" ] ||
  fail "the game window appeared before the box was closed"

timeout 5 xdotool windowfocus --sync "$box" key Return || fail "the box does not take the keyboard"
# The box bears the game window's name: the game window is looked for once
# the box has gone, or the box itself could be taken for it.
wait_until 5000 "the box does not close with Enter" window_gone "$box"
wait_window 10000
focus_window
press F2
wait_arena Level01.bmp new-game 5000
keep new-game
quit_with_escape
note "PASS: $PROGRAM's own error box without core fonts"
