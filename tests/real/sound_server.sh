#!/usr/bin/env bash
# tolvar heard through a real PulseAudio server with a null sink, recorded from
# the sink's monitor: the music plays in a round, comes back by itself after
# the sound server has died and been started again, and falls silent on pause.
#
# A recorder on a fresh null sink delivers nothing until the sink has rendered
# its first long block, up to two seconds after the recording started; what
# the sink played meanwhile is never recorded. From then on the recording
# keeps pace with the clock. So every window listened to is measured in
# recorded sound, once the recorder delivers, never in time slept.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar
source "$(dirname "$0")/pulse.sh"
if missing=$(pulse_tools_missing); then
  skip "$missing is not installed"
fi

# Peaks of the tune lie near 9000 of 32767; silence is 0.
LOUD=1000
QUIET=30
BYTES_PER_S=$((REC_RATE * 2))

# Bytes of recorded sound in $1 seconds (a decimal fraction).
rec_bytes() { awk -v s="$1" -v r=$BYTES_PER_S 'BEGIN { printf "%d", s * r / 2 * 2 }'; }

recorder_live() { [ "$(rec_mark "$REC")" -gt 0 ]; }

# Waits until recording $REC delivers sound.
wait_recorder() {
  wait_until 10000 "the recorder of the sink delivers nothing" recorder_live
}

recorded_up_to() { [ "$(rec_mark "$REC")" -ge "$UNTIL" ]; }

# Peak of the recorded sound from $2 s to $3 s after byte mark $1 of $REC,
# once the recording has got that far.
peak_between() {
  local from to
  from=$(($1 + $(rec_bytes "$2")))
  UNTIL=$(($1 + $(rec_bytes "$3")))
  wait_until 10000 "the recording stalled" recorded_up_to
  loudness "$REC" "$from" "$UNTIL"
}

start_pulse
HELPER_PIDS+=("$PULSE_PID")
REC=$TMP/before.raw
record_sink "$REC"
HELPER_PIDS+=("$RECORD_PID")
AUDIO_DRIVER=pulseaudio launch_game
press F2
wait_arena Level01.bmp new-game 5000
wait_recorder

peak=$(peak_between "$(rec_mark "$REC")" 0 0.5)
[ "$peak" -le $QUIET ] || fail "music plays before the first round (peak $peak)"

press space
peak=$(peak_between "$(rec_mark "$REC")" 0.3 1.0)
note "peak in the round: $peak"
[ "$peak" -ge $LOUD ] || fail "no music in a running round (peak $peak)"

# The server dies; the game goes on, and the music comes back once a new
# server runs, within the one-second retry and a little.
stop_pulse
# Proves that the game does not end with its sound server: nothing to wait for.
sleep 0.5
kill -0 "$PROG_PID" 2>/dev/null || fail "$PROGRAM ended when the sound server died"
start_pulse
HELPER_PIDS+=("$PULSE_PID")
BACK_BY=$(($(now_ms) + 4000))
REC=$TMP/after.raw
record_sink "$REC"
HELPER_PIDS+=("$RECORD_PID")
# Heard once the recorder delivers; before that, the music may be back
# already and unheard, so the limit holds once a quarter second is recorded.
music_back() {
  local b
  b=$(rec_mark "$REC")
  [ "$(loudness "$REC" 0 "$b")" -ge $LOUD ] && return 0
  if [ "$(now_ms)" -ge $BACK_BY ] && [ "$b" -ge "$(rec_bytes 0.25)" ]; then
    fail "the music did not come back within 4 s after the sound server was restarted"
  fi
  return 1
}
wait_until 15000 "the recorder of the new sink delivers nothing" music_back
note "music back after the restart"

press p
# The released notes die away within 0.6 s; then nothing is heard.
peak=$(peak_between "$(rec_mark "$REC")" 0.6 1.3)
[ "$peak" -le $QUIET ] || fail "the music goes on during the pause (peak $peak)"

quit_with_escape
note "PASS: music through a sound server that went away and came back"
