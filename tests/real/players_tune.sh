#!/usr/bin/env bash
# A player's own tune in the place of Music.mid, with one of the faults that
# other players bear (an RMID file, data bytes of 0x80 and more, running
# status across a meta event, a track cut by the end of the file, format 2):
# the game starts without an error box, and the tune is heard as the round
# starts, through a private PulseAudio server's null sink.
#
#   players_tune.sh BIN_DIR SOURCE_DIR OUT_DIR TUNE
#
# TUNE names one of the tunes in tests/fuzz/corpus/midi/.
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3" tolvar
source "$(dirname "$0")/pulse.sh"
TUNE=$SOURCE_DIR/tests/fuzz/corpus/midi/${4:-}.mid
[ -f "$TUNE" ] || fail "usage: $0 BIN_DIR SOURCE_DIR OUT_DIR TUNE (no tune $TUNE)"
if missing=$(pulse_tools_missing); then
  skip "$missing is not installed"
fi

LOUD=1000
start_pulse
HELPER_PIDS+=("$PULSE_PID")
REC=$TMP/round.raw
record_sink "$REC"
HELPER_PIDS+=("$RECORD_PID")

start_xvfb
prepare_workdir Music.mid
cp "$TUNE" "$WORK/Music.mid"
AUDIO_DRIVER=pulseaudio start_program
wait_window 10000
focus_window
press F2
wait_arena Level01.bmp new-game 5000
pause_off=$(region_hash new-game $PAUSE)
from=$(rec_mark "$REC")
press space
wait_hash started "$PAUSE" not "$pause_off" "Space did not start a round"
# Within a second of recorded sound from Space on.
music_heard() {
  local b limit=$((from + REC_RATE * 2))
  b=$(rec_mark "$REC")
  PEAK=$(loudness "$REC" "$from" $((b < limit ? b : limit)))
  [ "$PEAK" -ge $LOUD ] && return 0
  [ "$b" -lt $limit ] || fail "no music within a second of the round's start (peak $PEAK)"
  return 1
}
wait_until 10000 "the recording stalled" music_heard
note "$4: peak $PEAK in the round's first second"
window_shown || fail "a second window beside the game: ${WHY:-}"
quit_with_escape
