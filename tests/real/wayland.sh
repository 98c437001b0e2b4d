#!/usr/bin/env bash
# tolvar on Wayland: weston runs nested in Xvfb and the game uses SDL's
# Wayland driver. The start picture shows, F2 shows the first level, Space
# starts a round whose red trail grows, the game lost shows its banners with
# the desktop through their letters, and Esc ends the program.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

command -v weston >/dev/null 2>&1 || skip "weston is not installed"
[ -e /usr/lib/x86_64-linux-gnu/weston/x11-backend.so ] || ls /usr/lib/*/libweston-*/x11-backend.so >/dev/null 2>&1 ||
  skip "weston has no X11 backend"

start_xvfb
export XDG_RUNTIME_DIR=$TMP/wayland
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A plain desktop of the root window's colour and no panel: nothing on it
# changes by itself (a clock), and no click that goes astray starts a program
# (a launcher).
cat >"$TMP/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff$(printf '%02x%02x%02x' $ROOT_COLOUR)
startup-animation=none
locking=false
INI
weston --backend=x11-backend.so --socket=tolvar-wl --width=$SCREEN_W --height=$SCREEN_H \
  --idle-time=0 --config="$TMP/weston.ini" >"$OUT_DIR/weston.log" 2>&1 &
HELPER_PIDS+=($!)
weston_up() { [ -S "$XDG_RUNTIME_DIR/tolvar-wl" ]; }
wait_until 10000 "weston did not start (see $OUT_DIR/weston.log)" weston_up
# Weston's X11 backend moves its pointer by the X pointer's steps, from where
# it believes the pointer to be, and stops it at the edges of its output, so
# the two need not agree. After a move to the top left corner and one to the
# bottom right they do: both stand in that corner, off the game, where the
# pointer that weston draws into its picture stays.
desktop_shown() {
  local n
  xdotool mousemove 0 0 mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1))
  shot desktop
  # The whole screen but the corner's 32 x 32 pixels, in client coordinates.
  n=$(($(count_other desktop $((-WIN_X)) $((-WIN_Y)) $SCREEN_W $((SCREEN_H - 32)) "$ROOT_COLOUR") +
    $(count_other desktop $((-WIN_X)) $((SCREEN_H - 32 - WIN_Y)) $((SCREEN_W - 32)) 32 "$ROOT_COLOUR")))
  WHY="$n pixels of another colour"
  [ "$n" -eq 0 ]
}
wait_until 10000 "weston does not show its plain desktop with the pointer in the corner" desktop_shown

prepare_workdir
(cd "$WORK" && env -u DISPLAY WAYLAND_DISPLAY=tolvar-wl SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
  "$BIN_DIR/$PROGRAM") >"$OUT_DIR/$PROGRAM.log" 2>&1 &
PROG_PID=$!

# Weston places the window: find its top left corner, the first pixel of the
# sky-blue border, and measure everything from there.
window_found() {
  ! program_ended || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  shot screen
  found=$(od -An -v -tu1 -w3 "$OUT_DIR/screen.rgb" | awk -v w=$SCREEN_W -v c="$SKY" '
    $1 " " $2 " " $3 == c && !done { i = NR - 1; print i % w, int(i / w); done = 1 }')
  [ -n "$found" ]
}
wait_until 10000 "the game window did not appear on Wayland" window_found
read -r WIN_X WIN_Y <<<"$found"
note "the window lies at $WIN_X, $WIN_Y"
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
