# shellcheck shell=bash
# A private PipeWire server with one null sink and a WirePlumber session
# manager that links streams to it. Sourced after lib.sh, whose scratch folder,
# output folder, helper list and waiting it uses. Afterwards
# PIPEWIRE_RUNTIME_DIR points the programs at it.
#   pipewire_tools_missing  names a missing tool, or fails when all are there
#   start_pipewire          starts the server and the session manager and waits
#                           until the sink is ready to be linked; again after
#                           stop_pipewire, with the state WirePlumber kept
#   stop_pipewire           kills both at once, as a crashed sound server goes
#   record_pipewire_sink F  records what the sink plays to file F as pulse.sh's
#                           record_sink does: raw s16le mono at $REC_RATE Hz
#                           (pulse.sh's); RECORD_PID is the recorder
#
# Without a session manager a stream is never linked, and SDL's PipeWire
# driver waits for its stream to run before the device counts as open: the
# game would hang before its window appears.
#
# Both run with a folder of their own for sockets, settings and state, and
# with a session bus that does not exist: they neither take over the sound
# cards of the machine nor put names on the desktop's D-Bus, and no bus is
# started for them. The monitors are switched off for WirePlumber 0.4 (Lua,
# Debian 12) and 0.5 (SPA-JSON profiles, Debian 13); 0.4 never reads the
# other file, 0.5 notes in its log that it skips the Lua ones.
#
# The sink carries the names a sound card's sink has: SDL's PipeWire driver
# lists only sinks with a node.name and a node.description, takes their channel
# count from audio.channels, and marks as the default the one that WirePlumber
# names in its default.audio.sink. SDL2 (Debian 12 and 13) opens the default
# output without that list; SDL3 (sdl2-compat, Debian 14) opens a listed device
# only, and with a sink that lacks the description it has none.
PIPEWIRE_PID=
WIREPLUMBER_PID=
RECORD_PID=

pipewire_tools_missing() {
  local tool
  for tool in pipewire wireplumber pw-dump pw-link python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return 0; }
  done
  return 1
}

start_pipewire() {
  local dir=$TMP/pipewire
  mkdir -p "$dir/run" "$dir/home" "$dir/state" "$dir/config/pipewire/pipewire.conf.d" \
    "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d" \
    "$dir/config/wireplumber/wireplumber.conf.d"
  chmod 700 "$dir/run"
  cat >"$dir/config/pipewire/pipewire.conf.d/sink.conf" <<EOF
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = tolvar_sink
      node.description = "Tolvar test sink"
      media.class      = Audio/Sink
      audio.channels   = 2
      audio.position   = [ FL FR ]
    }
  }
]
EOF
  # WirePlumber 0.4: after 50-*-config.lua, which switch the monitors on.
  cat >"$dir/config/wireplumber/main.lua.d/51-tolvar-test.lua" <<EOF
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
-- Needs the session bus, and its failure would end WirePlumber.
default_access.properties["enable-flatpak-portal"] = false
EOF
  echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/51-tolvar-test.lua"
  # WirePlumber 0.5.
  cat >"$dir/config/wireplumber/wireplumber.conf.d/51-tolvar-test.conf" <<EOF
wireplumber.profiles = {
  main = {
    hardware.audio = disabled
    hardware.bluetooth = disabled
    hardware.video-capture = disabled
    support.dbus = disabled
  }
}
EOF
  local env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PIPEWIRE_REMOTE -u PIPEWIRE_CONFIG_DIR
    -u WIREPLUMBER_CONFIG_DIR HOME="$dir/home" XDG_CONFIG_HOME="$dir/config"
    XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/run" PIPEWIRE_RUNTIME_DIR="$dir/run"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus")
  "${env[@]}" pipewire >>"$OUT_DIR/pipewire.log" 2>&1 &
  PIPEWIRE_PID=$!
  HELPER_PIDS+=("$PIPEWIRE_PID")
  export PIPEWIRE_RUNTIME_DIR=$dir/run
  unset PIPEWIRE_REMOTE
  wait_until 10000 "pipewire does not answer (see $OUT_DIR/pipewire.log)" pipewire_answers
  "${env[@]}" wireplumber >>"$OUT_DIR/wireplumber.log" 2>&1 &
  WIREPLUMBER_PID=$!
  HELPER_PIDS+=("$WIREPLUMBER_PID")
  # The sink has ports once the session manager has set it up.
  wait_until 15000 "wireplumber did not set up the sink (see $OUT_DIR/wireplumber.log)" sink_ready
}

stop_pipewire() {
  local pid
  for pid in "$WIREPLUMBER_PID" "$PIPEWIRE_PID"; do
    [ -n "$pid" ] || continue
    kill -9 "$pid" 2>/dev/null || true
  done
  for pid in "$WIREPLUMBER_PID" "$PIPEWIRE_PID"; do
    [ -n "$pid" ] || continue
    wait "$pid" 2>/dev/null || true
  done
  PIPEWIRE_PID=
  WIREPLUMBER_PID=
  # The recorder ends with its server.
  [ -z "$RECORD_PID" ] || { wait "$RECORD_PID" 2>/dev/null || true; RECORD_PID=; }
}

# The recording of the sink's monitor is linked by WirePlumber: 0.5 takes a
# sink as the target of a capture stream only with stream.capture.sink, which
# 0.4 does without. pw-record of PipeWire 1.x writes a sound file with a
# header unless told --raw; that of 0.3, which has no such option, writes
# the bare samples to standard output.
record_pipewire_sink() {
  local raw=()
  pw-record --help 2>&1 | grep -q -- '--raw' && raw=(--raw)
  pw-record "${raw[@]}" --target tolvar_sink -P stream.capture.sink=true --format s16 \
    --rate $REC_RATE --channels 1 --latency 20ms - >"$1" 2>>"$OUT_DIR/pw-record.log" &
  RECORD_PID=$!
}

pipewire_answers() {
  process_runs "$PIPEWIRE_PID" || fail "pipewire did not start (see $OUT_DIR/pipewire.log)"
  timeout 10 pw-dump >/dev/null 2>&1
}

sink_ready() {
  process_runs "$WIREPLUMBER_PID" || fail "wireplumber ended (see $OUT_DIR/wireplumber.log)"
  timeout 10 pw-link -i 2>/dev/null | grep -q '^tolvar_sink:playback_'
}

# Whether process $1 runs (a zombie does not).
process_runs() {
  local state
  state=$(proc_state "$1")
  [ "$state" != Z ] && [ "$state" != gone ]
}
