#!/usr/bin/env bash
# tolvar heard through a real PulseAudio server with a null sink, recorded from
# the sink's monitor: the music plays in a round, comes back by itself after
# the sound server has died and been started again, and falls silent on pause.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar
source "$(dirname "$0")/pulse.sh"
if missing=$(pulse_tools_missing); then
  echo "SKIP: $missing is not installed" >&2
  exit $SKIP
fi

# Peaks of the tune lie near 9000 of 32767; silence is 0.
LOUD=1000
QUIET=30

start_pulse
HELPER_PIDS+=("$PULSE_PID")
record_sink "$TMP/before.raw"
HELPER_PIDS+=("$RECORD_PID")
AUDIO_DRIVER=pulseaudio launch_game
press F2
wait_arena Level01.bmp new-game 5000

a=$(rec_mark "$TMP/before.raw")
sleep 0.5
b=$(rec_mark "$TMP/before.raw")
[ "$(loudness "$TMP/before.raw" "$a" "$b")" -le $QUIET ] || fail "music plays before the first round"

press space
sleep 0.3
a=$(rec_mark "$TMP/before.raw")
sleep 0.7
b=$(rec_mark "$TMP/before.raw")
peak=$(loudness "$TMP/before.raw" "$a" "$b")
note "peak in the round: $peak"
[ "$peak" -ge $LOUD ] || fail "no music in a running round (peak $peak)"

# The server dies; the game goes on, and the music comes back once a new
# server runs, within the one-second retry and a little.
stop_pulse
sleep 0.5
kill -0 "$PROG_PID" 2>/dev/null || fail "$PROGRAM ended when the sound server died"
start_pulse
HELPER_PIDS+=("$PULSE_PID")
record_sink "$TMP/after.raw"
HELPER_PIDS+=("$RECORD_PID")
back=
deadline=$(($(now_ms) + 4000))
a=$(rec_mark "$TMP/after.raw")
while [ "$(now_ms)" -lt $deadline ]; do
  sleep 0.25
  b=$(rec_mark "$TMP/after.raw")
  if [ "$(loudness "$TMP/after.raw" "$a" "$b")" -ge $LOUD ]; then
    back=yes
    break
  fi
  a=$b
done
[ -n "$back" ] || fail "the music did not come back after the sound server was restarted"
note "music back after the restart"

press p
sleep 0.6 # the released notes die away
a=$(rec_mark "$TMP/after.raw")
sleep 0.7
b=$(rec_mark "$TMP/after.raw")
peak=$(loudness "$TMP/after.raw" "$a" "$b")
[ "$peak" -le $QUIET ] || fail "the music goes on during the pause (peak $peak)"

quit_with_escape
note "PASS: music through a sound server that went away and came back"
