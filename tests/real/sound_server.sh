#!/usr/bin/env bash
# tolvar heard through a real sound server with a null sink, recorded from
# the sink's monitor: the music plays in a round, comes back by itself after
# the sound server has died and been started again, and falls silent on pause.
# The server is PulseAudio, or with "pipewire" as the fourth argument PipeWire
# with WirePlumber, both killed at once; the game uses SDL's driver of the
# same name.
#
# A recorder on a fresh null sink may deliver nothing for a while: PulseAudio's
# until the sink has rendered its first long block, up to two seconds after
# the recording started; what the sink played meanwhile is never recorded.
# From then on the recording keeps pace with the clock. So every window
# listened to is measured in recorded sound, once the recorder delivers, never
# in time slept.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar
source "$(dirname "$0")/pulse.sh"
source "$(dirname "$0")/pipewire.sh"
SERVER=${4:-pulseaudio}
case $SERVER in
  pulseaudio)
    if missing=$(pulse_tools_missing); then
      skip "$missing is not installed"
    fi
    start_server() {
      start_pulse
      HELPER_PIDS+=("$PULSE_PID")
    }
    stop_server() { stop_pulse; }
    record_server() { record_sink "$1"; }
    ;;
  pipewire)
    if missing=$(pipewire_tools_missing); then
      skip "$missing is not installed"
    fi
    command -v pw-record >/dev/null 2>&1 || skip "pw-record is not installed"
    start_server() { start_pipewire; }
    stop_server() { stop_pipewire; }
    record_server() { record_pipewire_sink "$1"; }
    ;;
  *) fail "no sound server $SERVER: pulseaudio or pipewire" ;;
esac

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

start_server
REC=$TMP/before.raw
record_server "$REC"
HELPER_PIDS+=("$RECORD_PID")
AUDIO_DRIVER=$SERVER launch_game
press F2
wait_arena Level01.bmp new-game 5000
wait_recorder

peak=$(peak_between "$(rec_mark "$REC")" 0 0.5)
[ "$peak" -le $QUIET ] || fail "music plays before the first round (peak $peak)"

lives_before=$(region_hash new-game $LIVES)
press space
peak=$(peak_between "$(rec_mark "$REC")" 0.3 1.0)
note "peak in the round: $peak"
[ "$peak" -ge $LOUD ] || fail "no music in a running round (peak $peak)"

# The server dies; the game goes on, and the music comes back once a new
# server runs, within the one-second retry and a little.
stop_server
# The round goes on without a server: its clock counts two more seconds, long
# enough for the game to notice the loss and to try in vain to open the
# output again.
for tick in 1 2; do
  shot "outage$tick"
  wait_hash "outage$tick" "$CLOCK" not "$(region_hash "outage$tick" $CLOCK)" \
    "the round's clock stands still while the sound server is away"
done
! program_ended || fail "$PROGRAM ended when the sound server died"
start_server
BACK_BY=$(($(now_ms) + 4000))
REC=$TMP/after.raw
record_server "$REC"
HELPER_PIDS+=("$RECORD_PID")
# Heard once the recorder delivers; before that, the music may be back
# already and unheard, so the limit holds once a quarter second is recorded.
# The round lasts until the worm meets the frame, about 6 s after Space, and
# its music with it.
music_back() {
  local b
  b=$(rec_mark "$REC")
  [ "$(loudness "$REC" 0 "$b")" -ge $LOUD ] && return 0
  shot waiting
  [ "$(region_hash waiting $LIVES)" = "$lives_before" ] ||
    fail "the round ended before the music came back after the sound server was restarted"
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
note "PASS: music through a $SERVER server that went away and came back"
