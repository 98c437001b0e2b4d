# shellcheck shell=bash disable=SC2034  # the colours are used by the scripts that source this
# Shared helpers of the real-window tests: a private Xvfb, a program run in a
# scratch working directory with copies of data/, keys sent with xdotool, and
# screenshots read as raw RGB. Sourced by the test scripts, which all take
#   BIN_DIR SOURCE_DIR OUT_DIR [PROGRAM]
# OUT_DIR receives the program's output and PNG screenshots for a look after a
# failure; they are removed at the start of each run.

set -euo pipefail
# shellcheck source=../common/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/xvfb.sh"
# shellcheck source=../common/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/wait.sh"

if [ -z "${1:-}" ] || [ -z "${2:-}" ] || [ -z "${3:-}" ]; then
  echo "usage: $0 BIN_DIR SOURCE_DIR OUT_DIR [PROGRAM]" >&2
  exit 2
fi
BIN_DIR=$1
SOURCE_DIR=$2
OUT_DIR=$3
PROGRAM=${4:-}

# Exit code that ctest reports as "skipped".
SKIP=77

# Ends the test as skipped, with the reason.
skip() {
  echo "SKIP: $*" >&2
  exit $SKIP
}

# The screen, the window's size and place on it, the arena box and each
# game's controls, as the forms lay them out: SCREEN_W, WIN_X, ARENA,
# TOLVAR_START, ...
LAYOUT=$(dirname "${BASH_SOURCE[0]}")/layout.sh
# shellcheck source=layout.sh
source "$LAYOUT"
# $PROGRAM's controls also under their names without its prefix: START,
# PAUSE, ROW, ...
if [ -n "$PROGRAM" ]; then
  while read -r name; do
    prefixed=${PROGRAM^^}_$name
    printf -v "$name" '%s' "${!prefixed}"
  done < <(sed -n "s/^${PROGRAM^^}_\([A-Z0-9_]*\)=.*/\1/p" "$LAYOUT")
fi
# The window's client size, whatever the scale.
CLIENT_W=$WIN_W
CLIENT_H=$WIN_H
# Screen pixels across and down that a client pixel takes (see use_scale).
SCALE=1

SKY="166 202 240"
RED="255 0 0"
BLUE="0 0 255"
FUCHSIA="255 0 255"
# Root window colour: whatever shows through the window's see-through pixels.
# Chosen so that it occurs in none of the pictures.
ROOT_COLOUR="12 34 56"

for tool in Xvfb xdotool xwininfo xprop xev stdbuf import convert display od md5sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    skip "$tool is not installed"
  fi
done

mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/*.png "$OUT_DIR"/*.rgb "$OUT_DIR"/*.log
TMP=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-real.XXXXXX")
WORK=$TMP/work
XVFB_PID=
PROG_PID=
HELPER_PIDS=()
CLEANUP_FILES=()  # files outside $TMP to remove at the end, after the helpers
PROG_RC=
LAST_SHOT=

# Stops a process we started: TERM, then KILL if it lingers.
stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || return 0
    # A child that has exited stays a zombie until waited for.
    if [ "$(proc_state "$pid")" = Z ]; then
      wait "$pid" 2>/dev/null || true
      return 0
    fi
    sleep 0.05 # the pace of the polling for the end, a second in all
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local rc=$?
  set +e
  stop_pid "$PROG_PID"
  for pid in "${HELPER_PIDS[@]}"; do stop_pid "$pid"; done
  stop_pid "$XVFB_PID"
  rm -f "${CLEANUP_FILES[@]}"
  rm -rf "$TMP"
  if [ $rc -ne 0 ] && [ $rc -ne $SKIP ]; then
    echo "Screenshots and logs are in $OUT_DIR" >&2
  else
    # The PNGs kept by the test are enough once it has passed.
    rm -f "$OUT_DIR"/*.rgb
  fi
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

note() { echo "$*"; }

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$LAST_SHOT" ] && [ -f "$LAST_SHOT" ]; then
    keep "$(basename "$LAST_SHOT" .rgb)" || true
    echo "Last screenshot: ${LAST_SHOT%.rgb}.png" >&2
  fi
  if [ -n "$PROGRAM" ] && [ -s "$OUT_DIR/$PROGRAM.log" ]; then
    echo "--- output of $PROGRAM:" >&2
    cat "$OUT_DIR/$PROGRAM.log" >&2
    echo >&2
  fi
  exit 1
}

# Starts Xvfb on a free display, screen 1024 x 768 x 24, and waits until it
# accepts clients. -noreset keeps atoms and the root background when the last
# client leaves.
start_xvfb() {
  # shellcheck disable=SC2086  # XVFB_ARGS: more options, word by word
  xvfb_start ${SCREEN_W}x${SCREEN_H}x24 "$OUT_DIR/xvfb.log" -noreset ${XVFB_ARGS:-} || fail "no X server"
  # A plain root colour, so that see-through pixels of a window can be told
  # apart from black ones.
  convert -size 8x8 "xc:rgb(${ROOT_COLOUR// /,})" "$TMP/root.png"
  display -window root "$TMP/root.png" >/dev/null 2>&1 || true
  # SDL writes the no-decoration hint only when the atom already exists, as it
  # does under a window manager; create it so that the hint can be read back.
  xprop -root -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS 0
  xprop -root -remove _MOTIF_WM_HINTS
}

# Fills the working directory with the data files, leaving out the names given.
prepare_workdir() {
  local f name skip
  mkdir -p "$WORK"
  for f in "$SOURCE_DIR"/data/*; do
    name=$(basename "$f")
    for skip in "$@"; do
      [ "$name" = "$skip" ] && continue 2
    done
    cp "$f" "$WORK/"
  done
}

# Runs $PROGRAM in the working directory, without a sound card unless
# AUDIO_DRIVER names SDL's driver to use. It sees a Wayland session only when
# GAME_WAYLAND_DISPLAY names one: the desktop the tests run in must not make
# the test's own X server look like Xwayland to the game.
start_program() {
  [ -x "$BIN_DIR/$PROGRAM" ] || fail "$BIN_DIR/$PROGRAM is not built"
  (
    cd "$WORK"
    if [ -n "${GAME_WAYLAND_DISPLAY:-}" ]; then
      export WAYLAND_DISPLAY=$GAME_WAYLAND_DISPLAY
    else
      unset WAYLAND_DISPLAY
    fi
    # As from a terminal: a background job of a script would ignore SIGINT,
    # and an ignored signal stays ignored in the game.
    SDL_AUDIODRIVER=${AUDIO_DRIVER:-dummy} exec env --default-signal=INT,TERM,HUP "$BIN_DIR/$PROGRAM"
  ) >"$OUT_DIR/$PROGRAM.log" 2>&1 &
  PROG_PID=$!
}

# Waits until a viewable top-level window named exactly $PROGRAM exists and
# sets WIN to its id.
wait_window() {
  wait_until "$1" "no window named $PROGRAM appeared" window_shown
}

window_shown() {
  local ids
  ids=$(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null || true)
  if [ -z "$ids" ]; then
    ! program_ended || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC before its window appeared"; }
    return 1
  fi
  # xdotool reads the windows one by one: a box that closes while the game
  # window opens can be read as viewable beside it. Two windows that stay
  # are a fault, reported when the wait runs out.
  if [ "$(echo "$ids" | wc -l)" -ne 1 ]; then
    WHY="more than one window named $PROGRAM: $(echo $ids)"
    return 1
  fi
  WIN=$ids
}

# Gives the game window the keyboard, as a click on it would.
focus_window() {
  timeout 5 xdotool windowfocus --sync "$WIN" || fail "the window does not take the keyboard focus"
}

# A screen, the game's files, the program, and its window found and focused.
launch_game() {
  start_xvfb
  prepare_workdir
  start_program
  wait_window 10000
  focus_window
}

# The window names itself as the desktop entry does: WM_CLASS "$PROGRAM",
# "$PROGRAM", so that docks and task bars match it to $PROGRAM.desktop, and it
# carries its 64 x 64 icon (_NET_WM_ICON).
check_window_identity() {
  local class icon
  class=$(xprop -id "$WIN" WM_CLASS)
  [ "$class" = "WM_CLASS(STRING) = \"$PROGRAM\", \"$PROGRAM\"" ] ||
    fail "the window's WM_CLASS does not name $PROGRAM: $class"
  icon=$(xprop -id "$WIN" _NET_WM_ICON)
  [[ $icon == *"Icon (64 x 64):"* ]] || fail "the window has no 64 x 64 icon: ${icon:0:100}"
}

# Esc ends the program at once, with exit code 0.
quit_with_escape() {
  press Escape
  wait_exit 5000
  [ "$PROG_RC" -eq 0 ] || fail "Esc ended $PROGRAM with exit code $PROG_RC, expected 0"
}

# Presses and releases keys as a player would.
press() {
  xdotool key --delay 30 "$@"
}

# Takes a screenshot of the whole screen as raw 8-bit RGB into
# $OUT_DIR/$1.rgb. Pixels of see-through parts show the root window.
shot() {
  LAST_SHOT=$OUT_DIR/$1.rgb
  import -window root -depth 8 "rgb:$LAST_SHOT"
}

# Keeps the window part of screenshot $1 as a PNG.
keep() {
  convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/$1.rgb" \
    -crop ${WIN_W}x${WIN_H}+$WIN_X+$WIN_Y +repage "$OUT_DIR/$1.png"
}

# "R G B" of client pixel ($2, $3) in screenshot $1.
pixel() {
  local off=$((((WIN_Y + $3) * SCREEN_W + WIN_X + $2) * 3))
  od -An -tu1 -j "$off" -N3 "$OUT_DIR/$1.rgb" | awk '{ print $1, $2, $3 }'
}

# "R G B" of screen pixel ($2, $3) in screenshot $1.
screen_pixel() {
  local off=$((($3 * SCREEN_W + $2) * 3))
  od -An -tu1 -j "$off" -N3 "$OUT_DIR/$1.rgb" | awk '{ print $1, $2, $3 }'
}

# Raw RGB of the client rectangle x $2, y $3, w $4, h $5 of screenshot $1.
region() {
  convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/$1.rgb" \
    -crop "$4x$5+$((WIN_X + $2))+$((WIN_Y + $3))" +repage -depth 8 rgb:-
}

# Fingerprint of a client rectangle, to tell whether a field has changed.
region_hash() {
  region "$@" | md5sum | cut -d' ' -f1
}

# Whether client rectangle $2 of a fresh screenshot $1 hashes ($3 = is) or
# does not hash ($3 = not) to $4.
hash_is() {
  local h
  shot "$1"
  h=$(region_hash "$1" $2)
  if [ "$3" = is ]; then [ "$h" = "$4" ]; else [ "$h" != "$4" ]; fi
}

# Waits until hash_is "$1" .. "$4" holds; fails with message $5 after 10 s.
wait_hash() {
  wait_until 10000 "$5" hash_is "$@"
}

# Number of pixels of colour $6 ("R G B") in a client rectangle.
count_colour() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  set -- $6
  region "$shot" "$x" "$y" "$w" "$h" | od -An -v -tu1 -w3 |
    awk -v r="$1" -v g="$2" -v b="$3" '$1 == r && $2 == g && $3 == b { n++ } END { print n + 0 }'
}

# Number of pixels in a client rectangle that are NOT of colour $6.
count_other() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  set -- $6
  region "$shot" "$x" "$y" "$w" "$h" | od -An -v -tu1 -w3 |
    awk -v r="$1" -v g="$2" -v b="$3" '!($1 == r && $2 == g && $3 == b) { n++ } END { print n + 0 }'
}

# Number of pixels in a client rectangle that are neither of colour $6 nor $7.
count_neither() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 c1=$6 c2=$7
  region "$shot" "$x" "$y" "$w" "$h" | od -An -v -tu1 -w3 |
    awk -v c1="$c1" -v c2="$c2" '{ c = $1 " " $2 " " $3 } c != c1 && c != c2 { n++ } END { print n + 0 }'
}

# "X Y W H" of window $1 on the screen; nothing once it is gone.
window_rect() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { if (h != "") print x, y, w, h }'
}

# Whether window $1 is mapped and viewable, or no longer is (closed or gone).
window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
window_gone() { ! window_viewable "$1"; }

# Whether window $1 shows text in a fresh screenshot $2 of the whole screen
# (kept as $2.png): more than 200 dark pixels in its upper half, where a
# message box writes its message.
text_shown() {
  local bx by bw bh dark
  shot "$2"
  read -r bx by bw bh <<<"$(window_rect "$1")"
  [ -n "$bh" ] || return 1
  dark=$(convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/$2.rgb" -crop "${bw}x$((bh / 2))+$bx+$by" \
    +repage -depth 8 rgb:- | od -An -v -tu1 -w3 | awk '$1 < 80 && $2 < 80 && $3 < 80 { n++ } END { print n + 0 }')
  convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT_DIR/$2.rgb" "$OUT_DIR/$2.png"
  WHY="$dark dark pixels"
  [ "$dark" -gt 200 ]
}

# Plays round $1 of tolvar with Right held, so the worm circles into its own
# trail, until the lives field (LIVES) differs from screenshot $2. Presses Space first
# unless $3 is "running". The last screenshot is crash$1.
crash_round() {
  local round=$1
  CRASH_SHOT=crash$round
  CRASH_BEFORE=$(region_hash "$2" $LIVES)
  # Right is held before the round starts, so the worm turns from its first
  # tick and its circle lies in the same place however busy the machine is.
  xdotool keydown Right
  [ "${3:-}" = running ] || press space
  # A full circle takes about 2.5 s. On a failure the X server goes, and the
  # key with it.
  wait_until 20000 "round $round: no crash" hash_is "$CRASH_SHOT" "$LIVES" not "$CRASH_BEFORE"
  xdotool keyup Right
}

# Makes sure, for a check that something does not happen, that $PROGRAM has
# handled all that was sent to it before and has run the timers that came
# due meanwhile: the mouse holds NOVÁ HRA down, which the button shows sunk,
# and lets it go off the button, which clicks nothing. The program takes its
# events in the order they came, runs its due timers after each and draws
# what they changed, so once the button is seen up again, all that came
# before it has been handled and drawn; a timer still running would have
# ticked (the worm's takes 20 ms) when the wait before it was longer. The
# last screenshot is $1, and the button looks as before in it. A function
# named by CAUGHT_UP_CHECK runs before each look, to fail the test for what
# keeps the button from showing (a box that opened, the program's end).
caught_up() {
  local shot=$1 button up x y margin_x margin_y
  button=$(scaled "$NEW_GAME")
  read -r x y <<<"$(centre "$NEW_GAME")"
  # The window's left margin, beside the button, where no control lies.
  margin_x=$((WIN_X + 5 * SCALE))
  margin_y=$((WIN_Y + y * SCALE))
  shot "$shot"
  up=$(region_hash "$shot" $button)
  # SDL drops a click that comes within 10 ms of a change of the keyboard
  # focus; a first one in the margin takes that place.
  xdotool mousemove $margin_x $margin_y click 1 \
    mousemove $((WIN_X + x * SCALE)) $((WIN_Y + y * SCALE)) mousedown 1
  wait_until 10000 "$PROGRAM does not show NOVÁ HRA held down by the mouse" \
    caught_up_shows "$shot" "$button" not "$up"
  xdotool mousemove $margin_x $margin_y mouseup 1
  park_pointer
  wait_until 10000 "NOVÁ HRA does not come up again when the mouse lets it go off the button" \
    caught_up_shows "$shot" "$button" is "$up"
}

caught_up_shows() {
  [ -z "${CAUGHT_UP_CHECK:-}" ] || "$CAUGHT_UP_CHECK"
  ! program_ended || { wait_exit 1000; fail "$PROGRAM ended (exit code $PROG_RC)"; }
  hash_is "$@"
}

# Client x of the first and last pixel of colour $5 on client row $2 between
# x $3 and $4 inclusive, as "FIRST LAST", or "none".
row_extent() {
  local shot=$1 y=$2 x0=$3 x1=$4
  set -- $5
  region "$shot" "$x0" "$y" $((x1 - x0 + 1)) 1 | od -An -v -tu1 -w3 |
    awk -v r="$1" -v g="$2" -v b="$3" -v x0="$x0" '
      $1 == r && $2 == g && $3 == b { x = x0 + NR - 1; if (first == "") first = x; last = x }
      END { if (first == "") print "none"; else print first, last }'
}

# Whether both lines of tolvar's banner (BANNER1, BANNER2) in a fresh
# screenshot $1 stand as sky-blue bands
# whose letters show $2, the colour of what lies behind the window: every
# pixel is one of the two, and at least 2000 of each line show what is behind.
banner_see_through() {
  local rect n holes
  shot "$1"
  for rect in "$BANNER1" "$BANNER2"; do
    n=$(count_neither "$1" $rect "$SKY" "$2")
    holes=$(count_colour "$1" $rect "$2")
    WHY="of the banner ($rect) $n pixels are neither sky blue nor $2, and $holes are $2"
    [ "$n" -eq 0 ] && [ "$holes" -ge 2000 ] || return 1
  done
}

# Fingerprint of a picture file of the arena's size as the arena shows it at SCALE:
# its exact fuchsia pixels are see-through and show the root window.
picture_hash() {
  local scaled=()
  [ "$SCALE" = 1 ] || scaled=(-scale "$((100 * SCALE))%")
  convert "$1" "${scaled[@]}" -fill "rgb(${ROOT_COLOUR// /,})" -opaque "rgb(255,0,255)" -depth 8 rgb:- |
    md5sum | cut -d' ' -f1
}

# Waits until the arena (ARENA) shows picture $1; the last screenshot is left
# in $2. Fails after $3 ms.
wait_arena() {
  ARENA_WANT=$(picture_hash "$WORK/$1")
  ARENA_SHOT=$2
  wait_until "$3" "the arena does not show $1" arena_shown
}

arena_shown() {
  shot "$ARENA_SHOT"
  [ "$(region_hash "$ARENA_SHOT" $(scaled "$ARENA"))" = "$ARENA_WANT" ]
}

# Client x of the first non-white pixel of picture $1 on client row $2,
# searching from client x $3 in direction $4 (1 right, -1 left); the picture
# is the arena's size and fills it without scaling.
first_obstacle() {
  local left top width _
  read -r left top width _ <<<"$ARENA"
  convert "$1" -crop "${width}x1+0+$(($2 - top))" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v from=$(($3 - left)) -v dir="$4" -v width="$width" -v left="$left" '
      { white[NR - 1] = ($1 == 255 && $2 == 255 && $3 == 255) }
      END {
        for (x = from; x >= 0 && x < width; x += dir) if (!white[x]) { print x + left; exit }
        print "none"
      }'
}

# Window ids of the visible error boxes: the program's name, but not the game
# window. The box's title is a UTF-8 name, which xdotool's search does not read.
boxes() {
  local game id
  game=$(printf '0x%x' "${WIN:-0}")
  for id in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"$PROGRAM\".*/\1/p"); do
    [ "$(printf '0x%x' "$id")" != "$game" ] || continue
    window_viewable "$id" && echo "$id"
  done
  return 0
}

box_open() { [ -n "$(boxes)" ]; }

# Plays into a round whose next picture is damaged, so that Space opens an
# error box over the game window; sets BOX to the box's window id.
open_error_box() {
  press F2
  # The first round loads Level01.bmp again; damaged once F2 has shown it.
  wait_arena Level01.bmp new-game 5000
  echo "not a picture" >"$WORK/Level01.bmp"
  press space
  wait_until 10000 "no error box" box_open
  BOX=$(boxes | head -n1)
}

# --- Wayland: weston nested in the X server ---------------------------------

# Starts weston on the whole screen, its output scaled by $1 (default 1): a
# plain desktop of the root window's colour and no panel, so nothing on it
# changes by itself (a clock) and no click that goes astray starts a program
# (a launcher). Waits until it shows that desktop with its pointer in the
# bottom right corner. Skips where weston or its X11 backend is missing.
start_weston() {
  local scale=${1:-1}
  command -v weston >/dev/null 2>&1 || skip "weston is not installed"
  [ -e /usr/lib/x86_64-linux-gnu/weston/x11-backend.so ] || ls /usr/lib/*/libweston-*/x11-backend.so >/dev/null 2>&1 ||
    skip "weston has no X11 backend"
  export XDG_RUNTIME_DIR=$TMP/wayland
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  rm -f "$XDG_RUNTIME_DIR/tolvar-wl"
  cat >"$TMP/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff$(printf '%02x%02x%02x' $ROOT_COLOUR)
startup-animation=none
locking=false
INI
  # The output's size is counted in the desktop's units: the X window that
  # shows it is $scale times larger, the whole screen.
  weston --backend=x11-backend.so --socket=tolvar-wl --width=$((SCREEN_W / scale)) \
    --height=$((SCREEN_H / scale)) --scale="$scale" --idle-time=0 --config="$TMP/weston.ini" \
    >"$OUT_DIR/weston.log" 2>&1 &
  WESTON_PID=$!
  HELPER_PIDS+=("$WESTON_PID")
  wait_until 10000 "weston did not start (see $OUT_DIR/weston.log)" weston_up
  wait_until 10000 "weston does not show its plain desktop with the pointer in the corner" desktop_shown
}

weston_up() { [ -S "$XDG_RUNTIME_DIR/tolvar-wl" ]; }

# Stops the weston that start_weston started, if any.
stop_weston() {
  local pid rest=()
  [ -n "${WESTON_PID:-}" ] || return 0
  stop_pid "$WESTON_PID"
  for pid in "${HELPER_PIDS[@]}"; do
    [ "$pid" = "$WESTON_PID" ] || rest+=("$pid")
  done
  HELPER_PIDS=("${rest[@]}")
  WESTON_PID=
}

# Weston's X11 backend moves its pointer by the X pointer's steps, from where
# it believes the pointer to be, and stops it at the edges of its output, so
# the two need not agree. After a move to the top left corner and one to the
# bottom right they do: both stand in that corner, off the game, where the
# pointer that weston draws into its picture stays.
park_pointer() {
  xdotool mousemove 0 0 mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1))
}

desktop_shown() {
  local n
  park_pointer
  shot desktop
  # The whole screen but the corner's 32 x 32 pixels, in client coordinates.
  n=$(($(count_other desktop $((-WIN_X)) $((-WIN_Y)) $SCREEN_W $((SCREEN_H - 32)) "$ROOT_COLOUR") +
    $(count_other desktop $((-WIN_X)) $((SCREEN_H - 32 - WIN_Y)) $((SCREEN_W - 32)) 32 "$ROOT_COLOUR")))
  WHY="$n pixels of another colour"
  [ "$n" -eq 0 ]
}

# Runs $PROGRAM on weston with SDL's Wayland driver, and finds its window.
start_wayland_program() {
  (cd "$WORK" && exec env -u DISPLAY WAYLAND_DISPLAY=tolvar-wl SDL_VIDEODRIVER=wayland \
    SDL_AUDIODRIVER=dummy "$BIN_DIR/$PROGRAM") >"$OUT_DIR/$PROGRAM.log" 2>&1 &
  PROG_PID=$!
  # Weston places the window: its top left corner is the first pixel of the
  # sky-blue border, and everything is measured from there.
  wait_until 10000 "the game window did not appear on Wayland" wayland_window_found
  read -r WIN_X WIN_Y <<<"$WAYLAND_WINDOW"
  note "the window lies at $WIN_X, $WIN_Y"
}

wayland_window_found() {
  ! program_ended || { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC"; }
  shot screen
  WAYLAND_WINDOW=$(od -An -v -tu1 -w3 "$OUT_DIR/screen.rgb" | awk -v w=$SCREEN_W -v c="$SKY" '
    $1 " " $2 " " $3 == c && !done { i = NR - 1; print i % w, int(i / w); done = 1 }')
  [ -n "$WAYLAND_WINDOW" ]
}

# --- Scaled desktops ---------------------------------------------------------
# The window shows each client pixel as SCALE x SCALE screen pixels.

# Rectangle $1 ("LEFT TOP WIDTH HEIGHT" in client pixels) in screen pixels
# of the window at SCALE.
scaled() {
  local v out=()
  for v in $1; do out+=($((v * SCALE))); done
  echo "${out[*]}"
}

# Sets the window's size, the lives field and SCALE for scale $1.
use_scale() {
  SCALE=$1
  WIN_W=$((CLIENT_W * SCALE))
  WIN_H=$((CLIENT_H * SCALE))
  LIVES=$(scaled "$TOLVAR_LIVES")
}

# Where the rule places the window, at SCALE, on a monitor of $1 x $2 pixels
# whose top left corner is ($3, $4): "X Y".
placed_at() {
  echo "$(($3 + ($1 - PLACED_W * SCALE) / 2)) $(($4 + ($2 - PLACED_H * SCALE) / 2))"
}

# The middle of client rectangle $1, as "X Y".
centre() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "$((x + w / 2)) $((y + h / 2))"
}

# Clicks client point ($1, $2) of the game window, then parks the pointer in
# the screen's bottom right corner, off the window, so that no screenshot
# depends on where it was.
click_client() {
  xdotool mousemove $((WIN_X + $1 * SCALE)) $((WIN_Y + $2 * SCALE)) click 1
  park_pointer
}

# Whether PNG $1 is PNG $2 with each pixel doubled; WHY says how many differ.
doubled() {
  local n
  # ImageMagick 6 prints the count alone, 7 adds the share in brackets.
  n=$(convert "$2" -scale 200% png:- | compare -metric AE - "$1" null: 2>&1) || true
  n=${n%% (*}
  WHY="$n pixels differ"
  [ "$n" = 0 ]
}

# Whether the game window in a fresh screenshot $1 (kept as $1.png) is PNG $2
# doubled.
window_doubled() {
  shot "$1"
  keep "$1"
  doubled "$OUT_DIR/$1.png" "$2"
}

# PNG $1 of the window at scale $2 without its clock and score fields, which
# count real seconds, as PNG $3.
without_counters() {
  local draw=() rect x y w h
  for rect in "$TOLVAR_CLOCK" "$TOLVAR_SCORE"; do
    read -r x y w h <<<"$rect"
    draw+=(-draw "rectangle $((x * $2)),$((y * $2)) $(((x + w) * $2 - 1)),$(((y + h) * $2 - 1))")
  done
  convert "$1" -fill black "${draw[@]}" "$3"
}

lost_game_doubled() {
  shot over2
  keep over2
  without_counters "$OUT_DIR/over2.png" 2 "$TMP/over2.png"
  doubled "$TMP/over2.png" "$TMP/over1.png"
}

# Plays one game of tolvar at SCALE and loses it: "$@" starts the program and
# finds its window. At scale 1 the start, a new game begun by a click on NOVÁ
# HRA and the lost game with its banner are kept as start1, new-game1 and
# over1; at scale 2 each must be that picture with every pixel doubled, the
# clock and the score aside, which count real seconds. The pointer is parked
# between steps, where it cannot cover the window.
scaled_game() {
  "$@"
  if [ "$SCALE" = 1 ]; then
    wait_arena Start.bmp start1 5000
    keep start1
  else
    wait_until 5000 "the start is not the one at scale 1 doubled" window_doubled start2 "$OUT_DIR/start1.png"
  fi
  click_client $(centre "$TOLVAR_NEW_GAME") # NOVÁ HRA
  if [ "$SCALE" = 1 ]; then
    wait_arena Level01.bmp new-game1 5000
    keep new-game1
  else
    wait_until 5000 "a click on NOVÁ HRA does not show the new game at scale 1 doubled" \
      window_doubled new-game2 "$OUT_DIR/new-game1.png"
  fi
  crash_round 1 "new-game$SCALE"
  crash_round 2 crash1
  crash_round 3 crash2
  if [ "$SCALE" = 1 ]; then
    wait_until 5000 "the banner does not stand with see-through letters" \
      banner_see_through over1 "$ROOT_COLOUR"
    keep over1
    without_counters "$OUT_DIR/over1.png" 1 "$TMP/over1.png"
  else
    wait_until 5000 "the lost game is not the one at scale 1 doubled" lost_game_doubled
  fi
  quit_with_escape
}
