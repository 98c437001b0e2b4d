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

# Whether the round's music is heard in $REC from byte mark $1 on, within $2
# seconds of recorded sound; fails the test with message $3 when it is not,
# or when the round has ended first: about 6 s after Space the worm meets the
# frame, and the music ends with the round.
music_within() {
  local b limit
  b=$(rec_mark "$REC")
  limit=$(($1 + $(rec_bytes "$2")))
  PEAK=$(loudness "$REC" "$1" $((b < limit ? b : limit)))
  [ "$PEAK" -ge $LOUD ] && return 0
  [ "$b" -lt $limit ] || fail "$3 (peak $PEAK)"
  shot waiting
  [ "$(region_hash waiting $LIVES)" = "$lives_before" ] || fail "the round ended before its music was heard: $3"
  return 1
}

# Whether a thread of the game is the one of its sound output: SDL2 and SDL3
# name it SDLAudioP and the device's number, and SDL's PipeWire driver gives
# that name to the PipeWire loop that feeds the device.
output_thread_runs() {
  local comm
  for comm in /proc/"$PROG_PID"/task/*/comm; do
    [[ $(cat "$comm" 2>/dev/null) == SDLAudioP* ]] && return 0
  done
  return 1
}
output_let_go() {
  ! program_ended || fail "$PROGRAM ended when the sound server died"
  ! output_thread_runs
}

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

# Half a second of recorded sound, which proves that nothing is heard: the
# game has opened its output before its window showed, and has handled F2.
peak=$(peak_between "$(rec_mark "$REC")" 0 0.5)
[ "$peak" -le $QUIET ] || fail "music plays before the first round (peak $peak)"

lives_before=$(region_hash new-game $LIVES)
pause_off=$(region_hash new-game $PAUSE)
press space
# The pause button is enabled once the round runs, its music started.
wait_hash started "$PAUSE" not "$pause_off" "Space did not start a round"
wait_until 10000 "the recording stalled" music_within "$(rec_mark "$REC")" 1.0 \
  "no music within a second of the round's start"
note "peak in the round: $PEAK"

# The server dies; the game goes on, and the music comes back once a new
# server runs, within the one-second retry and a little.
stop_server
# The game notices the loss and lets its output go, at once or after 1.5 s of
# silence (SDL's PipeWire driver), and tries to open it again in the same
# step, in vain while no server runs. The round goes on meanwhile: its clock
# counts on, drawn by the thread that tries the output, so once it has
# counted after the output went, that try is over.
wait_until 10000 "the game did not let its sound output go when the sound server died" output_let_go
shot outage
wait_hash outage "$CLOCK" not "$(region_hash outage $CLOCK)" \
  "the round's clock stands still while the sound server is away"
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

shot playing
pause_on=$(region_hash playing $PAUSE)
press p
wait_hash paused "$PAUSE" not "$pause_on" "P did not pause the round"
[ "$(region_hash paused $LIVES)" = "$lives_before" ] || fail "the round ended before P paused it"
# The released notes die away within 0.6 s of recorded sound from the pause
# on; the 0.7 s after prove that nothing is heard then.
peak=$(peak_between "$(rec_mark "$REC")" 0.6 1.3)
[ "$peak" -le $QUIET ] || fail "the music goes on during the pause (peak $peak)"

quit_with_escape
note "PASS: music through a $SERVER server that went away and came back"
