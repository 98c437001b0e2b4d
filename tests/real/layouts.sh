#!/usr/bin/env bash
# tolvarduo under a keyboard layout that writes no Latin letters ($5: ru or
# gr), set before the game starts. The physical keys C and V steer the blue
# worm and P pauses, as under a US layout; the keypad's 4 and 6 with NumLock
# off steer the red worm. Switching the layout to us and back during a round
# keeps P working at once. Keys are sent by their key codes (xpoke), as a
# player's fingers send them, not by the letters they write.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvarduo
KEYMAP=${5:-}
XPOKE=$BIN_DIR/xpoke
[ -x "$XPOKE" ] || fail "$XPOKE is not built"
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"

# Key codes of the physical keys (evdev, the X server's default).
KEY_C=54
KEY_V=55
KEY_P=33
KEY_KP4=83
KEY_KP6=85
case "$KEYMAP" in
  ru) BLUE_KEY=$KEY_C RED_KEY=$KEY_KP4 ;;
  gr) BLUE_KEY=$KEY_V RED_KEY=$KEY_KP6 ;;
  *) fail "layout must be ru or gr, not \"$KEYMAP\"" ;;
esac

# Whether a worm of colour $2 left its start row 235 in screenshot $1: its
# pixels lie more than a cross's reach above or below it.
left_row() {
  local above below
  above=$(count_colour "$1" 10 10 700 221 "$2")
  below=$(count_colour "$1" 10 240 700 220 "$2")
  [ $((above + below)) -gt 0 ]
}

start_xvfb
setxkbmap "$KEYMAP" || fail "setxkbmap $KEYMAP failed"
setxkbmap -query | grep -q "layout: *$KEYMAP\$" || fail "the layout is not $KEYMAP: $(setxkbmap -query)"
prepare_workdir
start_program
wait_window 10000
focus_window

press F2
wait_arena Level1.bmp new-game 5000
score_before=$(region_hash new-game $SCORE)

# Both steering keys are held from the start, so both worms turn from their
# first move; the round ends at the first crash.
"$XPOKE" keydown $BLUE_KEY
"$XPOKE" keydown $RED_KEY
press Return
wait_until 25000 "no crash" hash_is crash "$SCORE" not "$score_before"
"$XPOKE" keyup $BLUE_KEY
"$XPOKE" keyup $RED_KEY
keep crash
left_row crash "$BLUE" || fail "the blue worm did not turn while key $BLUE_KEY was held ($KEYMAP)"
left_row crash "$RED" || fail "the red worm did not turn while keypad key $RED_KEY was held ($KEYMAP)"

# P pauses and resumes a round under $KEYMAP, under us after a switch, and
# under $KEYMAP again.
press Return
wait_until 5000 "Enter did not start the next round" hash_is started "$PAUSE" not "$(region_hash crash $PAUSE)"
running=$(region_hash started $PAUSE)
for layout in "$KEYMAP" us "$KEYMAP"; do
  setxkbmap "$layout" || fail "setxkbmap $layout failed"
  "$XPOKE" key $KEY_P
  wait_until 5000 "P did not pause the round under $layout" hash_is paused "$PAUSE" not "$running"
  paused=$(region_hash paused $PAUSE)
  "$XPOKE" key $KEY_P
  wait_until 5000 "P did not resume the round under $layout" hash_is resumed "$PAUSE" not "$paused"
done

quit_with_escape
note "PASS: tolvarduo's keys under the $KEYMAP layout"
