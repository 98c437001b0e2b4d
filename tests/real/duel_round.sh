#!/usr/bin/env bash
# One round of tolvarduo played from the keyboard: F2 and Enter send the red
# worm right from (370, 235) and the blue worm left from (349, 235), each
# leaving a trail in its colour, until a crash ends the round and changes the
# score field. Esc then ends the program with exit code 0.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvarduo

launch_game

press F2
wait_arena Level1.bmp new-game 5000
keep new-game
score_before=$(region_hash new-game $SCORE)
start_enabled=$(region_hash new-game $START)

# Both worms run straight; the first of them to meet an obstacle ends the
# round, and the other still makes its move in that tick.
red_wall=$(first_obstacle "$WORK/Level1.bmp" 235 371 1)
blue_wall=$(first_obstacle "$WORK/Level1.bmp" 235 348 -1)
[ "$red_wall" != none ] && [ "$blue_wall" != none ] || fail "Level1.bmp is open on row 235"
red_ticks=$((red_wall - 370))
blue_ticks=$((349 - blue_wall))
ticks=$((red_ticks < blue_ticks ? red_ticks : blue_ticks))
note "obstacles on row 235 at x $red_wall (red, $red_ticks ticks) and x $blue_wall (blue, $blue_ticks ticks)"

press Return
red_ends=()
blue_ends=()
crashed() {
  shot round
  read -r _ red_last _ <<<"$(row_extent round 235 352 709 "$RED")"
  read -r blue_first _ <<<"$(row_extent round 235 10 367 "$BLUE")"
  [ -z "$red_last" ] || red_ends+=("$red_last")
  [ "$blue_first" = none ] || blue_ends+=("$blue_first")
  [ "$(region_hash round $SCORE)" != "$score_before" ]
}
wait_until 25000 "no crash" crashed
mv "$OUT_DIR/round.rgb" "$OUT_DIR/crash.rgb"
LAST_SHOT=$OUT_DIR/crash.rgb
keep crash
note "red trail ends: ${red_ends[*]}"
note "blue trail ends: ${blue_ends[*]}"

# Both worms left their start cells and their trails grew while the round ran.
[ ${#red_ends[@]} -ge 3 ] && [ ${#blue_ends[@]} -ge 3 ] || fail "saw the trails in too few screenshots"
# The last screenshot before the crash's is compared with the first.
[ "${red_ends[-2]}" -gt 372 ] && [ "${red_ends[-2]}" -gt "${red_ends[0]}" ] ||
  fail "the red trail does not grow to the right: ${red_ends[*]}"
[ "${blue_ends[-2]}" -lt 347 ] && [ "${blue_ends[-2]}" -lt "${blue_ends[0]}" ] ||
  fail "the blue trail does not grow to the left: ${blue_ends[*]}"

# Where the worms stopped: both made the same number of moves, and a crashed
# worm's head lies on the obstacle it ran into.
read -r red_first red_last _ <<<"$(row_extent crash 235 352 709 "$RED")"
read -r blue_first blue_last _ <<<"$(row_extent crash 235 10 367 "$BLUE")"
[ "$red_first" = 368 ] || fail "the red trail starts at x $red_first, expected 368"
[ "$blue_last" = 351 ] || fail "the blue trail starts at x $blue_last, expected 351"
[ "$red_last" = $((370 + ticks)) ] || fail "the red worm stopped at x $red_last, expected $((370 + ticks))"
[ "$blue_first" = $((349 - ticks)) ] || fail "the blue worm stopped at x $blue_first, expected $((349 - ticks))"
n=$(count_other crash 368 235 $((red_last - 368 + 1)) 1 "$RED")
[ "$n" -eq 0 ] || fail "the red trail has $n gaps"
n=$(count_other crash "$blue_first" 235 $((351 - blue_first + 1)) 1 "$BLUE")
[ "$n" -eq 0 ] || fail "the blue trail has $n gaps"

# The score field changed and START is enabled for the next round.
[ "$(region_hash crash $START)" = "$start_enabled" ] || fail "START does not look enabled after the crash"
# Nothing moves any more. A sleep, as this proves that nothing happens: many
# times the worms' tick of 20 ms, after which the program is made to run its
# loop once more.
sleep 0.5
caught_up after
[ "$(region_hash after $ARENA)" = "$(region_hash crash $ARENA)" ] ||
  fail "the arena still changes after the crash"

quit_with_escape
note "PASS: a round of tolvarduo, $ticks moves each"
