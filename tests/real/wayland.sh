#!/usr/bin/env bash
# tolvar on Wayland: weston runs nested in Xvfb and the game uses SDL's
# Wayland driver. The start picture shows, F2 shows the first level, Space
# starts a round whose red trail grows, the game lost shows its banners with
# the desktop through their letters, and Esc ends the program.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar

command -v weston >/dev/null 2>&1 || { echo "SKIP: weston is not installed" >&2; exit $SKIP; }
[ -e /usr/lib/x86_64-linux-gnu/weston/x11-backend.so ] || ls /usr/lib/*/libweston-*/x11-backend.so >/dev/null 2>&1 ||
  { echo "SKIP: weston has no X11 backend" >&2; exit $SKIP; }

start_xvfb
export XDG_RUNTIME_DIR=$TMP/wayland
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --socket=tolvar-wl --width=$SCREEN_W --height=$SCREEN_H \
  --idle-time=0 --no-config >"$OUT_DIR/weston.log" 2>&1 &
HELPER_PIDS+=($!)
deadline=$(($(now_ms) + 10000))
until [ -S "$XDG_RUNTIME_DIR/tolvar-wl" ]; do
  [ "$(now_ms)" -lt $deadline ] || fail "weston did not start (see $OUT_DIR/weston.log)"
  sleep 0.05
done
sleep 1 # its desktop shell draws the background
# Weston draws the pointer into its picture: keep it in a corner, off the game.
xdotool mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1))
sleep 0.5 # weston draws the pointer at its new place
shot desktop

prepare_workdir
(cd "$WORK" && env -u DISPLAY WAYLAND_DISPLAY=tolvar-wl SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
  "$BIN_DIR/$PROGRAM") >"$OUT_DIR/$PROGRAM.log" 2>&1 &
PROG_PID=$!

# Weston places the window: find its top left corner, the first pixel of the
# sky-blue border, and measure everything from there.
found=
deadline=$(($(now_ms) + 10000))
while [ -z "$found" ]; do
  [ "$(proc_state "$PROG_PID")" != Z ] || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  [ "$(now_ms)" -lt $deadline ] || fail "the game window did not appear on Wayland"
  sleep 0.2
  shot screen
  found=$(od -An -v -tu1 -w3 "$OUT_DIR/screen.rgb" | awk -v w=$SCREEN_W -v c="$SKY" '
    $1 " " $2 " " $3 == c && !done { i = NR - 1; print i % w, int(i / w); done = 1 }')
done
read -r WIN_X WIN_Y <<<"$found"
note "the window lies at $WIN_X, $WIN_Y"
wait_arena Start.bmp start 5000
keep start

# A click on the border gives the window the keyboard, as on any desktop.
xdotool mousemove $((WIN_X + 715)) $((WIN_Y + 505)) click 1
sleep 0.3
press F2
wait_arena Level01.bmp new-game 5000
press space
# The trail grows along row 220; weston on a busy machine shows it late.
seen=()
deadline=$(($(now_ms) + 15000))
while :; do
  sleep 0.3
  shot round
  read -r first last _ <<<"$(row_extent round 220 380 709 "$RED")"
  [ "$first" = none ] || seen+=("$last")
  [ ${#seen[@]} -ge 2 ] && [ "${seen[-1]}" -gt $((seen[0] + 20)) ] && break
  [ "$(now_ms)" -lt $deadline ] || fail "no growing red trail on row 220 (ends seen: ${seen[*]})"
done
keep round
note "trail on row 220 from x $first; its end seen at ${seen[*]}"

# The worm circles into its own trail, three lives over.
LIVES="470 470 100 30"
# The round is running already, with the worm going straight.
crash_round 1 round "$LIVES" running
crash_round 2 crash1 "$LIVES"
crash_round 3 crash2 "$LIVES"
sleep 0.3
shot game-over
keep game-over
# The letters are see-through: each pixel of a banner is sky blue or the
# desktop's own, as it was before the game started.
for rect in "8 96 705 136" "8 248 703 136"; do
  letters=$(count_other game-over $rect "$SKY")
  same=$(paste <(region game-over $rect | od -An -v -tu1 -w3) <(region desktop $rect | od -An -v -tu1 -w3) |
    awk -v c="$SKY" '$1 " " $2 " " $3 != c && $1 == $4 && $2 == $5 && $3 == $6 { n++ } END { print n + 0 }')
  [ "$letters" -ge 2000 ] || fail "the banner ($rect) has only $letters pixels that are not sky blue"
  [ "$same" -eq "$letters" ] ||
    fail "of the banner's ($rect) $letters letter pixels only $same show the desktop behind"
done
note "the banners' letters show the desktop"
quit_with_escape
note "PASS: $PROGRAM on Wayland"
