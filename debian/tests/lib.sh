# shellcheck shell=bash
# Helpers of the autopkgtests: the installed programs in a screen of
# xvfb-run, keys pressed with xdotool, and every wait bounded by a deadline.
set -euo pipefail

GAMES=/usr/games
PROGRAMS=/usr/lib/games/tolvar
DATA=/usr/share/games/tolvar
TMP=${AUTOPKGTEST_TMP:-$(mktemp -d)}
PROG_PID=
PROG_RC=
HELPER_PIDS=()

note() { echo "$*"; }
fail() {
  echo "FAIL: $*" >&2
  [ -n "${LOG:-}" ] && [ -f "$LOG" ] && sed 's/^/  | /' "$LOG" >&2
  exit 1
}

cleanup() {
  local pid
  [ -n "$PROG_PID" ] && kill -9 "$PROG_PID" 2>/dev/null
  for pid in "${HELPER_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  return 0
}
trap cleanup EXIT

# Runs the command "$3 ..." about ten times a second until it succeeds; fails
# with message $2 when it has not within $1 ms.
wait_until() {
  local ms=$1 what=$2 deadline
  shift 2
  deadline=$(($(date +%s%3N) + ms))
  until "$@"; do
    [ "$(date +%s%3N)" -lt $deadline ] || fail "$what within $((ms / 1000)) s"
    sleep 0.1 # the pace of the polling, not a wait for anything
  done
}

program_ended() { ! kill -0 "$PROG_PID" 2>/dev/null || [ "$(ps -o stat= -p "$PROG_PID")" = Z ]; }

# Waits at most $1 ms for the program to end and sets PROG_RC.
wait_exit() {
  wait_until "$1" "$PROGRAM did not end" program_ended
  PROG_RC=0
  wait "$PROG_PID" || PROG_RC=$?
  PROG_PID=
}

# Starts "$@" in the background with its output in $LOG.
start() {
  LOG=$TMP/$PROGRAM.log
  "$@" >"$LOG" 2>&1 &
  PROG_PID=$!
}

# The game window: the one viewable window named exactly $PROGRAM.
window_shown() {
  local ids
  program_ended && { wait_exit 1000; fail "$PROGRAM ended with exit code $PROG_RC before its window showed"; }
  ids=$(xdotool search --onlyvisible --name "^$PROGRAM\$" 2>/dev/null || true)
  [ -n "$ids" ] && [ "$(echo "$ids" | wc -l)" -eq 1 ] || return 1
  WIN=$ids
}
wait_window() { wait_until 20000 "no window named $PROGRAM showed" window_shown; }

press() { timeout 5 xdotool windowfocus --sync "$1" key --delay 30 "${@:2}"; }

# The viewable windows titled $1 other than the game window $WIN: the error
# boxes. Their titles are UTF-8 names, which xwininfo reads.
boxes() {
  local id
  for id in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p"); do
    [ "$((id))" != "$((${WIN:-0}))" ] || continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done
  return 0
}
box_open() { [ -n "$(boxes "$1")" ]; }
box_gone() { [ -z "$(boxes "$1")" ]; }
logged() { grep -q "$1" "$LOG"; }
