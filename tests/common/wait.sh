# shellcheck shell=bash
# Waiting with a deadline, for the real-window tests and the autopkgtests:
# every wait is for a condition, bounded, never for a fixed time. The script
# that sources this defines fail (called with the message of a wait that ran
# out), and PROG_PID and PROGRAM for the program it started.

# One-letter process state from /proc (R, S, Z, ...), or "gone".
proc_state() {
  local line
  if ! line=$(cat "/proc/$1/stat" 2>/dev/null); then
    echo gone
    return
  fi
  line=${line##*) }
  echo "${line%% *}"
}

# Milliseconds since the epoch, for timeouts.
now_ms() { date +%s%3N; }

# Runs the command "$3 ..." until it succeeds, about ten times a second; fails
# with message $2 when it has not within $1 ms. A condition may set WHY to say
# what it saw last, which the failure then reports. ON_TIMEOUT may name a
# function to call with the message instead of fail (one that skips the test,
# where what did not come is the test's environment, not the game).
wait_until() {
  local ms=$1 what=$2 deadline
  shift 2
  deadline=$(($(now_ms) + ms))
  WHY=
  until "$@"; do
    [ "$(now_ms)" -lt $deadline ] ||
      "${ON_TIMEOUT:-fail}" "$what within $((ms / 1000)).$((ms % 1000 / 100)) s${WHY:+ ($WHY)}"
    sleep 0.1 # the pace of the polling, not a wait for anything
  done
}

# Whether the program has ended (a zombie until waited for).
program_ended() {
  local state
  state=$(proc_state "$PROG_PID")
  [ "$state" = Z ] || [ "$state" = gone ]
}

# Waits for the program to end and sets PROG_RC; fails after $1 ms.
wait_exit() {
  wait_until "$1" "$PROGRAM did not end after it was told to" program_ended
  PROG_RC=0
  wait "$PROG_PID" || PROG_RC=$?
  PROG_PID=
}
