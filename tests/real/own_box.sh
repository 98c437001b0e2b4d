#!/usr/bin/env bash
# On an X server without core fonts the system's message box cannot be drawn,
# so the toolkit shows its own. Without Start.bmp the box titled with the
# program's name comes first, shows the message and takes Enter; then the
# game window appears and plays on (F2 shows the first level).
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"

XVFB_ARGS="-fp built-ins" start_xvfb
prepare_workdir Start.bmp
start_program

# The box: the program's name as its title, smaller than the game window.
box=
deadline=$(($(now_ms) + 15000))
until [ -n "$box" ]; do
  [ "$(proc_state "$PROG_PID")" != Z ] || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  [ "$(now_ms)" -lt $deadline ] || fail "no error box within 15 s"
  for id in $(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null); do
    geometry=$(xwininfo -id "$id")
    width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
    [ "$width" != "$WIN_W" ] && box=$id
  done
  sleep 0.05
done
sleep 0.3
shot box
convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/box.rgb" "$OUT_DIR/box.png"
grep -q 'Cannot open file ".*/Start.bmp"' "$OUT_DIR/$PROGRAM.log" || fail "the message is not the one for Start.bmp"
# The message is drawn: dark text on the box's face.
read -r bx by bw bh <<<"$(xwininfo -id "$box" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')"
dark=$(convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/box.rgb" -crop "${bw}x$((bh / 2))+$bx+$by" +repage \
  -depth 8 rgb:- | od -An -v -tu1 -w3 | awk '$1 < 80 && $2 < 80 && $3 < 80 { n++ } END { print n + 0 }')
[ "$dark" -gt 200 ] || fail "the box shows no text ($dark dark pixels)"
# The game window is not there yet: the box is modal to start-up.
[ -z "$(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null | grep -vx "$box")" ] ||
  fail "the game window appeared before the box was closed"

timeout 5 xdotool windowfocus --sync "$box" key Return || fail "the box does not take the keyboard"
wait_window 10000
focus_window
press F2
wait_arena Level01.bmp new-game 5000
keep new-game
quit_with_escape
note "PASS: $PROGRAM's own error box without core fonts"
