#!/usr/bin/env bash
# Ending from outside, as a logout or a window manager does it: SIGTERM,
# SIGINT, SIGHUP, a close request and the window's destruction by another
# client each end the game with exit code 0, in a running round ("round") or
# while an error box is open over the game window ("box"). Nothing of the
# game stays: no window on the screen and no process. With a box open,
# SIGKILL too leaves no window behind.
# How long each end took is reported; a request that does not end the game
# within 5 s is a hang, as when an open box waited for its OK.
source "$(dirname "$0")/lib.sh"
[ -n "$PROGRAM" ] || fail "no program named"
STATE=${5:-}
case "$STATE" in round | box) ;; *) fail "state must be round or box, not \"$STATE\"" ;; esac
XPOKE=$BIN_DIR/xpoke
[ -x "$XPOKE" ] || fail "$XPOKE is not built"

# Whether no window of the program is left on the screen.
no_window_left() {
  local left
  left=$(xwininfo -root -children | grep -c "\"$PROGRAM\"" || true)
  WHY="$left windows named $PROGRAM"
  [ "$left" -eq 0 ]
}

# Whether none of the processes named in CHILDREN is left.
no_child_left() {
  local pid
  for pid in $CHILDREN; do
    [ "$(proc_state "$pid")" = gone ] || { WHY="process $pid is still there"; return 1; }
  done
}

# Starts the game afresh and brings it into $STATE.
prepare() {
  rm -rf "$WORK"
  prepare_workdir
  start_program
  wait_window 10000
  focus_window
  if [ "$STATE" = box ]; then
    open_error_box
  else
    press F2
    wait_arena Level01.bmp new-game 5000
    press space
    # The worm has moved: the arena differs from the new game's.
    wait_until 5000 "the round does not run" hash_is running "$ARENA" not "$(region_hash new-game $ARENA)"
  fi
  # SDL's box was a process of its own: whatever the game has started must
  # end with it.
  CHILDREN=$(pgrep -P "$PROG_PID" || true)
}

# Sends request $1 to the game and waits for its end; sets ENDED_MS.
request_end() {
  local start
  start=$(now_ms)
  case "$1" in
    TERM | INT | HUP | KILL) kill -s "$1" "$PROG_PID" ;;
    close) "$XPOKE" close "$WIN" ;;
    destroy) xdotool windowclose "$WIN" ;;
  esac
  # Polled finer than wait_until does, as the time is reported: the sleep is
  # the pace of the polling, not a wait for anything.
  until program_ended; do
    [ $(($(now_ms) - start)) -lt 5000 ] || fail "$1 did not end $PROGRAM within 5 s ($STATE)"
    sleep 0.01
  done
  ENDED_MS=$(($(now_ms) - start))
  PROG_RC=0
  wait "$PROG_PID" || PROG_RC=$?
  PROG_PID=
}

start_xvfb
requests=(TERM INT HUP close destroy)
[ "$STATE" = box ] && requests+=(KILL)
for request in "${requests[@]}"; do
  prepare
  request_end "$request"
  want=0
  [ "$request" = KILL ] && want=137
  [ "$PROG_RC" -eq $want ] || fail "$request ended $PROGRAM with exit code $PROG_RC, expected $want ($STATE)"
  wait_until 2000 "a window stayed after $request ($STATE)" no_window_left
  wait_until 2000 "a process stayed after $request ($STATE)" no_child_left
  note "$request ($STATE): ended in $ENDED_MS ms, exit code $PROG_RC"
done
note "PASS: $PROGRAM ends cleanly from outside ($STATE)"
