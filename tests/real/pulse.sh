# shellcheck shell=bash
# A private PulseAudio server with one null sink, for the sound tests and the
# latency benchmark. Sourced; needs $TMP (a scratch folder of the caller) and
# the function `fail`. Afterwards PULSE_SERVER points the programs at it.
#   start_pulse      starts it (again, after stop_pulse) and waits until it answers;
#                    with PULSE_DEBUG=1 its log tells every underrun
#   stop_pulse       kills it at once, as a crashed sound server goes
#   record_sink F    records what the sink plays to file F: raw s16le mono at
#                    $REC_RATE Hz; RECORD_PID is the recorder
# shellcheck source=../common/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/wait.sh"

PULSE_PID=
RECORD_PID=
REC_RATE=11025

pulse_tools_missing() {
  local tool
  for tool in pulseaudio pactl parec; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return 0; }
  done
  return 1
}

start_pulse() {
  local dir=$TMP/pulse
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  cat >"$dir/default.pa" <<EOF
load-module module-null-sink sink_name=tolvar_sink
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
set-default-sink tolvar_sink
EOF
  # -n: no system configuration; nothing but the lines above is loaded.
  HOME=$dir/home XDG_RUNTIME_DIR=$dir/run \
    pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=stderr ${PULSE_DEBUG:+-vvvv --log-time=1} >>"$OUT_DIR/pulseaudio.log" 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER=unix:$dir/native
  wait_until 10000 "pulseaudio does not answer (see $OUT_DIR/pulseaudio.log)" pulse_answers
}

pulse_answers() {
  kill -0 "$PULSE_PID" 2>/dev/null || fail "pulseaudio did not start (see $OUT_DIR/pulseaudio.log)"
  pactl info >/dev/null 2>&1
}

stop_pulse() {
  [ -n "$PULSE_PID" ] || return 0
  kill -9 "$PULSE_PID" 2>/dev/null || true
  wait "$PULSE_PID" 2>/dev/null || true
  PULSE_PID=
  [ -z "$RECORD_PID" ] || { wait "$RECORD_PID" 2>/dev/null || true; RECORD_PID=; }
}

record_sink() {
  parec -d tolvar_sink.monitor --raw --format=s16le --rate=$REC_RATE --channels=1 \
    --latency-msec=20 >"$1" 2>>"$OUT_DIR/parec.log" &
  RECORD_PID=$!
}

# Bytes recorded so far into file $1: a mark in time for `loudness`.
rec_mark() { stat -c %s "$1"; }

# Peak absolute sample of file $1 between byte marks $2 and $3.
loudness() {
  local from=$(($2 / 2 * 2)) to=$3
  [ "$to" -gt "$from" ] || { echo 0; return; }
  od -An -v -td2 -w2 -j "$from" -N $((to - from)) "$1" |
    awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}
