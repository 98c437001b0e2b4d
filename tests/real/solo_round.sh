#!/usr/bin/env bash
# One round of tolvar played from the keyboard: F2 and Space start the red
# worm at (400, 220) heading right, its trail grows along row 220, the score
# counts up, and the worm crashes into the right-hand frame of Level01.bmp,
# which costs a life. Esc then ends the program with exit code 0.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

launch_game

press F2
wait_arena Level01.bmp new-game 5000
keep new-game
lives_before=$(region_hash new-game $LIVES)
score_before=$(region_hash new-game $SCORE)
start_enabled=$(region_hash new-game $START)

# Where the worm must stop: the first pixel of the frame right of the start.
frame=$(first_obstacle "$WORK/Level01.bmp" 220 401 1)
[ "$frame" != none ] || fail "Level01.bmp has no frame right of the start on row 220"
note "frame of Level01.bmp on row 220 at client x $frame"

press space
# Follow the trail until the lives field changes. The worm covers 50 pixels a
# second; the limit leaves room for a slow machine.
ends=()
crashed() {
  shot round
  read -r first last _ <<<"$(row_extent round 220 380 709 "$RED")"
  [ "$first" = none ] || ends+=("$last")
  WHY="the trail ends at ${ends[*]: -1}"
  [ "$(region_hash round $LIVES)" != "$lives_before" ]
}
wait_until 25000 "no crash" crashed
mv "$OUT_DIR/round.rgb" "$OUT_DIR/crash.rgb"
LAST_SHOT=$OUT_DIR/crash.rgb
keep crash
note "trail ends seen while running: ${ends[*]}"

# The trail grew to the right, step by step, from the start cell.
[ ${#ends[@]} -ge 3 ] || fail "saw the trail in only ${#ends[@]} screenshots: ${ends[*]}"
prev=0
grew=0
for e in "${ends[@]}"; do
  [ "$e" -ge "$prev" ] || fail "the trail got shorter: ${ends[*]}"
  [ "$e" -gt "$prev" ] && grew=$((grew + 1))
  prev=$e
done
[ $grew -ge 3 ] || fail "the trail did not grow over time: ${ends[*]}"
read -r first last _ <<<"$(row_extent crash 220 380 709 "$RED")"
# The cross of the first step lies 2 to 3 pixels behind the head at 401.
[ "$first" = 398 ] || fail "the trail on row 220 starts at x $first, expected 398"
n=$(count_other crash 398 220 $((last - 398 + 1)) 1 "$RED")
[ "$n" -eq 0 ] || fail "the trail on row 220 has $n gaps between 398 and $last"
# The head is drawn on the frame pixel that stopped the worm.
[ "$last" = "$frame" ] || fail "the worm stopped at x $last, expected it at the frame, x $frame"

# The crash took a life, the score field counted the seconds, and START is
# enabled again.
[ "$(count_colour crash $LIVES "$RED")" -gt 0 ] || fail "the lives field shows no red text after the crash"
[ "$(region_hash crash $SCORE)" != "$score_before" ] || fail "the score field still shows 0 points"
[ "$(region_hash crash $START)" = "$start_enabled" ] || fail "START does not look enabled after the crash"

# The round has stopped: nothing moves any more. A sleep, as this proves that
# nothing happens: many times the worm's tick of 20 ms, after which the
# program is made to run its loop once more.
sleep 0.5
caught_up after
[ "$(region_hash after $ARENA)" = "$(region_hash crash $ARENA)" ] ||
  fail "the arena still changes after the crash"
[ "$(region_hash after $LIVES)" = "$(region_hash crash $LIVES)" ] || fail "the lives field changed again"

quit_with_escape
note "PASS: a round of tolvar, crash at x $last"
