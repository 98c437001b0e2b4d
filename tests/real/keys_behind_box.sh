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
# A sleep, as this proves that the keys do nothing while the box is open.
sleep 0.5
[ "$(proc_state "$PROG_PID")" != Z ] || fail "a key typed behind the box ended $PROGRAM"

timeout 5 xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
wait_until 5000 "the error box does not close with Enter" window_gone "$box"

# Nothing typed behind the box runs now: no second box, and the game is alive.
# A sleep, as this proves that nothing happens.
sleep 1.5
[ -z "$(boxes)" ] || fail "a key typed behind the box ran after it closed: another box opened"
case "$(proc_state "$PROG_PID")" in
  Z | gone) fail "the Esc typed behind the box ended $PROGRAM after it closed" ;;
esac
grep -q "Bitmap image is not valid. (file \"$WORK/Level01.bmp\")" "$OUT_DIR/$PROGRAM.log" ||
  fail "the error log does not name the damaged picture"

focus_window
quit_with_escape
note "PASS: keys behind an error box are dropped"
