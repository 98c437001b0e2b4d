#!/usr/bin/env bash
# tolvar on Wayland: weston runs nested in Xvfb and the game uses SDL's
# Wayland driver. The start picture shows, F2 shows the first level, Space
# starts a round whose red trail grows, the game lost shows its banners with
# the desktop through their letters, and Esc ends the program.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

start_xvfb
start_weston
prepare_workdir
start_wayland_program
wait_arena Start.bmp start 5000
keep start

# A click on the border gives the window the keyboard, as on any desktop.
xdotool mousemove $((WIN_X + WIN_W - 5)) $((WIN_Y + WIN_H - 5)) click 1
press F2
wait_arena Level01.bmp new-game 5000
press space
# The trail grows along row 220.
seen=()
trail_grows() {
  shot round
  read -r first last _ <<<"$(row_extent round 220 380 709 "$RED")"
  [ "$first" = none ] || seen+=("$last")
  WHY="ends seen: ${seen[*]}"
  [ ${#seen[@]} -ge 2 ] && [ "${seen[-1]}" -gt $((seen[0] + 20)) ]
}
wait_until 15000 "no growing red trail on row 220" trail_grows
keep round
note "trail on row 220 from x $first; its end seen at ${seen[*]}"

# The worm circles into its own trail, three lives over.
# The round is running already, with the worm going straight.
crash_round 1 round running
crash_round 2 crash1
crash_round 3 crash2
# The letters are see-through: each pixel of a banner is sky blue or the
# desktop's own colour.
wait_until 5000 "the banners do not show the desktop through their letters" \
  banner_see_through game-over "$ROOT_COLOUR"
keep game-over
note "the banners' letters show the desktop"
quit_with_escape
note "PASS: $PROGRAM on Wayland"
