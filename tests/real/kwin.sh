#!/usr/bin/env bash
# tolvar under KDE Plasma's compositor, KWin. A game is lost on purpose, three
# rounds with the Right arrow held; the banner "KONEC" / "HRY" then shows the
# desktop through every letter, and F2 brings the arena back where the
# letters were. Before the banner the arena lay there, so a letter that keeps
# what the screen showed before is caught.
#   MODE wayland: kwin_wayland headless with Xwayland, which SDL takes when
#     DISPLAY is set, as in a Plasma Wayland session. Screenshots come from
#     KWin over the session bus.
#   MODE x11: kwin_x11 compositing on Xvfb.
# Skipped, with the reason, where KWin cannot run.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar
MODE=${4:-}

# What KWin shows where no window is: its virtual output and kwin_x11 paint
# no desktop of their own.
DESKTOP="0 0 0"

command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
# KWin writes its settings into the home folder.
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_CACHE_HOME=$TMP/home/.cache \
  XDG_DATA_HOME=$TMP/home/.local/share XDG_RUNTIME_DIR=$TMP/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Skips with the end of KWin's log, when it cannot start.
kwin_failed() {
  kwin_files
  skip "$1 (last lines of $OUT_DIR/kwin.log: $(tail -n 5 "$OUT_DIR/kwin.log" 2>/dev/null | tr '\n' ' '))"
}
# The X socket and lock file that kwin.py made, to be removed at the end.
kwin_files() {
  if [ -n "${KWIN_RUN:-}" ] && [ -s "$KWIN_RUN/files" ]; then
    mapfile -t CLEANUP_FILES <"$KWIN_RUN/files"
  fi
}

case "$MODE" in
  wayland)
    command -v kwin_wayland >/dev/null 2>&1 || skip "kwin_wayland is not installed"
    command -v Xwayland >/dev/null 2>&1 || skip "Xwayland is not installed"
    # The screenshots need python3 with its D-Bus module; a python3 of its own
    # earlier on PATH may lack it.
    PY=
    for py in python3 /usr/bin/python3; do
      if command -v "$py" >/dev/null 2>&1 && "$py" -c 'import dbus' 2>/dev/null; then
        PY=$py
        break
      fi
    done
    [ -n "$PY" ] || skip "no python3 with the dbus module (python3-dbus)"
    # The installed binary carries the file capability cap_sys_resource, which
    # a container may not grant; a copy has none.
    cp "$(command -v kwin_wayland)" "$TMP/kwin_wayland"
    KWIN_RUN=$TMP/kwin
    mkdir -p "$KWIN_RUN"
    # Parts of a desktop session that the test does without, where this
    # KWin still knows the option (Plasma 6 dropped activities).
    KWIN_ARGS=()
    kwin_help=$("$TMP/kwin_wayland" --help 2>&1 || true)
    for option in --no-lockscreen --no-global-shortcuts --no-kactivities; do
      [[ $kwin_help == *"$option"* ]] && KWIN_ARGS+=("$option")
    done
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 dbus-run-session -- "$PY" "$SOURCE_DIR/tests/real/kwin.py" \
      session "$KWIN_RUN" "$TMP/kwin_wayland" --virtual --xwayland --width $SCREEN_W --height $SCREEN_H \
      --socket tolvar-kwin "${KWIN_ARGS[@]}" >"$OUT_DIR/kwin.log" 2>&1 &
    HELPER_PIDS+=($!)
    kwin_session_up() {
      kill -0 "${HELPER_PIDS[-1]}" 2>/dev/null || kwin_failed "kwin_wayland ended at start"
      [ -s "$KWIN_RUN/display" ]
    }
    ON_TIMEOUT=kwin_failed wait_until 10000 "kwin_wayland took no X display" kwin_session_up
    # KWin is stopped before its session bus, which then ends by itself.
    HELPER_PIDS=("$(cat "$KWIN_RUN/pid")" "${HELPER_PIDS[@]}")
    kwin_files
    DISPLAY=$(cat "$KWIN_RUN/display")
    DBUS_SESSION_BUS_ADDRESS=$(cat "$KWIN_RUN/bus")
    export DISPLAY DBUS_SESSION_BUS_ADDRESS
    # The game runs as in a Plasma Wayland session: the session's Wayland
    # display is known, and SDL talks X11 to Xwayland.
    GAME_WAYLAND_DISPLAY=tolvar-kwin
    export SDL_VIDEODRIVER=x11
    shot() {
      LAST_SHOT=$OUT_DIR/$1.rgb
      timeout 20 "$PY" "$SOURCE_DIR/tests/real/kwin.py" shot "$LAST_SHOT" $SCREEN_W $SCREEN_H
    }
    # KWin starts Xwayland for the first X client.
    kwin_up() {
      kill -0 "${HELPER_PIDS[0]}" 2>/dev/null || kwin_failed "kwin_wayland ended at start"
      # An X server that never answers would hold xwininfo for good.
      timeout 5 xwininfo -root >/dev/null 2>&1 && shot desktop 2>/dev/null
    }
    ON_TIMEOUT=kwin_failed wait_until 30000 "kwin_wayland gave no X display and no screenshot" kwin_up
    ;;
  x11)
    command -v kwin_x11 >/dev/null 2>&1 || skip "kwin_x11 is not installed"
    command -v dbus-send >/dev/null 2>&1 || skip "dbus-send is not installed"
    start_xvfb
    # shellcheck disable=SC2016  # the inner shell expands them
    dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1"; echo $$ >"$2"; exec kwin_x11' \
      kwin "$TMP/bus" "$TMP/kwin.pid" >"$OUT_DIR/kwin.log" 2>&1 &
    HELPER_PIDS+=($!)
    kwin_session_up() {
      kill -0 "${HELPER_PIDS[-1]}" 2>/dev/null || kwin_failed "kwin_x11 ended at start"
      [ -s "$TMP/kwin.pid" ] && [ -s "$TMP/bus" ]
    }
    ON_TIMEOUT=kwin_failed wait_until 10000 "kwin_x11 did not start" kwin_session_up
    HELPER_PIDS=("$(cat "$TMP/kwin.pid")" "${HELPER_PIDS[@]}")
    DBUS_SESSION_BUS_ADDRESS=$(cat "$TMP/bus")
    export DBUS_SESSION_BUS_ADDRESS
    # Without compositing the holes would show the root window, as on a
    # plain X server: wait for KWin to composite.
    compositing() {
      kill -0 "${HELPER_PIDS[0]}" 2>/dev/null || kwin_failed "kwin_x11 ended at start"
      dbus-send --session --print-reply --dest=org.kde.KWin /Compositor \
        org.freedesktop.DBus.Properties.Get string:org.kde.kwin.Compositing string:active 2>/dev/null |
        grep -q 'boolean true'
    }
    ON_TIMEOUT=kwin_failed wait_until 30000 "kwin_x11 does not composite" compositing
    ;;
  *)
    echo "usage: $0 BIN_DIR SOURCE_DIR OUT_DIR wayland|x11" >&2
    exit 2
    ;;
esac
note "KWin runs ($MODE), X display $DISPLAY"

prepare_workdir
start_program
wait_window 10000
# KWin places the window; measure from where it is.
read -r WIN_X WIN_Y _ <<<"$(window_rect "$WIN")"
note "the window lies at $WIN_X, $WIN_Y"
focus_window
wait_arena Start.bmp start 5000
press F2
wait_arena Level01.bmp new-game 5000

for round in 1 2 3; do
  crash_round $round "$([ $round = 1 ] && echo new-game || echo crash$((round - 1)))"
done

wait_until 5000 "the banner does not show the desktop through its letters" \
  banner_see_through game-over "$DESKTOP"
keep game-over
note "the banner's letters show the desktop"

# A new game takes the banner away: where the letters were, the arena shows
# again, not the desktop.
press F2
wait_arena Level01.bmp new-game-again 5000
keep new-game-again
note "F2 brings the arena back"
quit_with_escape
note "PASS: $PROGRAM under KWin ($MODE)"
