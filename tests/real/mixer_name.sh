#!/usr/bin/env bash
# The sound mixer names the game's music after the program, through SDL's
# PulseAudio driver and through its PipeWire driver, which says "SDL
# Application" unless told the name. Each sound server is a private one with a
# null sink. The sound output opens while the game window loads, so the stream
# is there once the window shows; it is found by the game's process id, so
# that a wrong name is reported as such.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/pulse.sh"
source "$(dirname "$0")/pipewire.sh"
[ -n "$PROGRAM" ] || fail "usage: $0 BIN_DIR SOURCE_DIR OUT_DIR PROGRAM"
if missing=$(pulse_tools_missing) || missing=$(pipewire_tools_missing); then
  skip "$missing is not installed"
fi

# Of the PulseAudio sink input of process $PROG_PID: its application.name, a
# tab, and its other names; nothing while it has none.
pulse_stream() {
  LC_ALL=C timeout 10 pactl list sink-inputs 2>/dev/null | awk -v pid="$PROG_PID" '
    function flush() { if (p == "\"" pid "\"") print app "\tmedia.name=" media; app = media = p = "" }
    /^Sink Input #/ { flush() }
    $1 == "application.name" { app = substr($0, index($0, "= ") + 2) }
    $1 == "media.name" { media = substr($0, index($0, "= ") + 2) }
    $1 == "application.process.id" { p = substr($0, index($0, "= ") + 2) }
    END { flush() }'
}

# Of the PipeWire playback stream whose client is process $PROG_PID: its
# application.name, a tab, and its other names, each as a JSON string; nothing
# while it has none.
pipewire_stream() {
  timeout 10 pw-dump 2>/dev/null | python3 -c '
import json, sys
objects = json.load(sys.stdin)
props = {o["id"]: (o.get("info") or {}).get("props") or {} for o in objects}
for o in objects:
    p = props[o["id"]]
    if not o["type"].endswith(":Node") or p.get("media.class") != "Stream/Output/Audio":
        continue
    client = props.get(p.get("client.id"), {})
    pid = client.get("pipewire.sec.pid", client.get("application.process.id"))
    if str(pid) == sys.argv[1]:
        others = ", ".join(k + "=" + json.dumps(p.get(k)) for k in ("node.name", "media.name"))
        print(json.dumps(p.get("application.name")) + "\t" + others)
' "$PROG_PID"
}

# Sets STREAM to what function $1 reports, once it reports something.
stream_found() {
  STREAM=$("$1") || true
  [ -n "$STREAM" ]
}

# The game starts with SDL's driver $1 and the music's stream is named
# "$PROGRAM" where the mixer looks: application.name, as function $2 reports
# it. Esc ends the game again.
check_name() {
  local driver=$1 lookup=$2 name others
  AUDIO_DRIVER=$driver start_program
  # Before the window, so that a game that never got its device shows here.
  wait_until 20000 "no $driver stream of $PROGRAM" stream_found "$lookup"
  IFS=$'\t' read -r name others <<<"$STREAM"
  note "$driver stream: application.name=$name, $others"
  [ "$name" = "\"$PROGRAM\"" ] ||
    fail "through $driver the mixer shows $PROGRAM's music as $name, not \"$PROGRAM\" ($others)"
  wait_window 20000
  focus_window
  quit_with_escape
}

start_xvfb
prepare_workdir

start_pulse
HELPER_PIDS+=("$PULSE_PID")
check_name pulseaudio pulse_stream
stop_pulse

start_pipewire
check_name pipewire pipewire_stream

note "PASS: the mixer names $PROGRAM's music \"$PROGRAM\" with PulseAudio and with PipeWire"
