#!/usr/bin/env bash
# Another window takes the keyboard during a round of tolvar: the worm stops
# and the pause button shows the same caption as after P ("DÁLE"). When the
# game window gets the focus back the worm still stands; P resumes the round.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

PAUSE="580 470 60 30"
ARENA="10 10 700 450"

launch_game
press F2
wait_arena Level01.bmp new-game 5000

press space
sleep 0.3
shot started
running_caption=$(region_hash started $PAUSE)
# What the pause button looks like with "DÁLE" on it, from the pause command.
press p
sleep 0.2
shot paused-by-p
paused_caption=$(region_hash paused-by-p $PAUSE)
[ "$paused_caption" != "$running_caption" ] || fail "P did not change the pause button"
press p
sleep 0.4
shot running
[ "$(region_hash running $PAUSE)" = "$running_caption" ] || fail "P did not resume the round"

# A small window away from the game takes the keyboard.
convert -size 40x40 xc:gray "$TMP/other.png"
display -geometry +0+0 -title other "$TMP/other.png" >/dev/null 2>&1 &
HELPER_PIDS+=($!)
deadline=$(($(now_ms) + 5000))
until other=$(xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -n1) && [ -n "$other" ]; do
  [ "$(now_ms)" -lt $deadline ] || fail "the other window did not appear"
  sleep 0.05
done
timeout 5 xdotool windowfocus --sync "$other" || fail "the other window does not take the focus"
sleep 0.3
shot away
keep away
[ "$(region_hash away $PAUSE)" = "$paused_caption" ] || fail "the pause button does not read DÁLE after the focus went"
sleep 0.5
shot away-later
[ "$(region_hash away-later $ARENA)" = "$(region_hash away $ARENA)" ] || fail "the worm moves while another window has the focus"

# The focus comes back: the round stays paused until P.
focus_window
sleep 0.5
shot back
[ "$(region_hash back $ARENA)" = "$(region_hash away $ARENA)" ] || fail "the worm moved when the focus came back"
[ "$(region_hash back $PAUSE)" = "$paused_caption" ] || fail "the round resumed by itself"

press p
sleep 0.5
shot resumed
keep resumed
[ "$(region_hash resumed $PAUSE)" = "$running_caption" ] || fail "P did not resume the round after the focus came back"
[ "$(region_hash resumed $ARENA)" != "$(region_hash back $ARENA)" ] || fail "the worm does not move after P"

quit_with_escape
note "PASS: losing the focus pauses a running round of tolvar"
