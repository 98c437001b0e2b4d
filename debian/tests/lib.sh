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

# The waits with a deadline, shared with the real-window tests of the source.
# shellcheck source=../../tests/common/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/common/wait.sh"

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
