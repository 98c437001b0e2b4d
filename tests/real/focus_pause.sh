#!/usr/bin/env bash
# Another window takes the keyboard during a round of tolvar: the worm stops
# and the pause button shows the same caption as after P ("DÁLE"). When the
# game window gets the focus back the worm still stands; P resumes the round.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

launch_game
press F2
wait_arena Level01.bmp new-game 5000

press space
# The pause button is enabled once the round runs.
wait_hash started "$PAUSE" not "$(region_hash new-game $PAUSE)" "Space did not start a round"
running_caption=$(region_hash started $PAUSE)
# What the pause button looks like with "DÁLE" on it, from the pause command.
press p
wait_hash paused-by-p "$PAUSE" not "$running_caption" "P did not change the pause button"
paused_caption=$(region_hash paused-by-p $PAUSE)
press p
wait_hash running "$PAUSE" is "$running_caption" "P did not resume the round"

# A small window away from the game takes the keyboard.
convert -size 40x40 xc:gray "$TMP/other.png"
display -geometry +0+0 -title other "$TMP/other.png" >/dev/null 2>&1 &
HELPER_PIDS+=($!)
other_shown() { other=$(xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -n1) && [ -n "$other" ]; }
wait_until 5000 "the other window did not appear" other_shown
timeout 5 xdotool windowfocus --sync "$other" || fail "the other window does not take the focus"
wait_hash away "$PAUSE" is "$paused_caption" "the pause button does not read DÁLE after the focus went"
keep away
# A sleep, as this proves that nothing moves: many times the worm's tick of
# 20 ms, after which the program is made to run its loop once more.
sleep 0.5
caught_up away-later
[ "$(region_hash away-later $ARENA)" = "$(region_hash away $ARENA)" ] || fail "the worm moves while another window has the focus"
[ "$(xdotool getwindowfocus)" = "$other" ] || fail "the mouse on the game window took the focus from the other window"

# The focus comes back: the round stays paused until P. The program has
# handled the focus change once it has caught up with the mouse after it.
focus_window
caught_up back
[ "$(region_hash back $PAUSE)" = "$paused_caption" ] || fail "the round resumed when the focus came back"
# A sleep, as this proves that the round does not go on by itself.
sleep 0.5
caught_up back-later
[ "$(region_hash back-later $ARENA)" = "$(region_hash away $ARENA)" ] || fail "the worm moved when the focus came back"
[ "$(region_hash back-later $PAUSE)" = "$paused_caption" ] || fail "the round resumed by itself"

press p
wait_hash resumed "$PAUSE" is "$running_caption" "P did not resume the round after the focus came back"
wait_hash resumed "$ARENA" not "$(region_hash back-later $ARENA)" "the worm does not move after P"
keep resumed

quit_with_escape
note "PASS: losing the focus pauses a running round of tolvar"
