#!/usr/bin/env bash
# A whole game of tolvar lost on purpose: three rounds in which the player
# holds the Right arrow, so that the worm circles onto its own trail. After
# the third crash the banner "KONEC" / "HRY" stands across the arena as a
# sky-blue band whose letters are see-through, and START stays disabled. The
# player moves the window first: the banners must not take it back.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

launch_game
WIN_X=$((WIN_X - 60))
WIN_Y=$((WIN_Y - 40))
xdotool windowmove --sync "$WIN" $WIN_X $WIN_Y
wait_arena Start.bmp start 5000
start_disabled=$(region_hash start $START)

press F2
wait_arena Level01.bmp new-game 5000

for round in 1 2 3; do
  crash_round $round "$([ $round = 1 ] && echo new-game || echo crash$((round - 1)))"
  # The worm circled below its start, through row 240 near x 380 and 420, and
  # never reached the frame. Row 240 lies between the two banner lines.
  read -r first last _ <<<"$(row_extent crash$round 240 10 709 "$RED")"
  [ "$first" != none ] && [ "$first" -ge 370 ] && [ "$last" -le 430 ] ||
    fail "round $round: the worm did not circle (red on row 240 from $first to $last)"
  note "round $round: crash, lives field changed; red on row 240 from $first to $last"
done

wait_until 5000 "the banner does not stand with see-through letters" \
  banner_see_through game-over "$ROOT_COLOUR"
keep game-over
[ "$(count_colour game-over 0 0 $WIN_W $WIN_H "$FUCHSIA")" -eq 0 ] || fail "fuchsia shows on the screen instead of a hole"
[ "$(region_hash game-over $START)" = "$start_disabled" ] || fail "START does not look disabled after the game is over"
# Nothing runs any more: no keys change the picture except F2. A sleep, as
# this proves that nothing happens: many times the worm's tick of 20 ms,
# after which the program is made to handle the Space and run its loop once
# more.
press space
sleep 0.4
caught_up still
[ "$(region_hash still 0 0 $WIN_W $WIN_H)" = "$(region_hash game-over 0 0 $WIN_W $WIN_H)" ] ||
  fail "Space after the game was over changed the window"

quit_with_escape
note "PASS: a lost game of tolvar and its banner"
