#!/usr/bin/env bash
# The costliest tunes the music device accepts, measured in the real game under
# Xvfb: the window must be shown within 2 s of the start, the process must
# stay under 150 MB, and a round must keep 50 ticks a second (the worm's
# 50 px/s). The 16 MB tune of zero-time messages must be refused at once.
#
#   bench/heavy_tunes.sh <bin-dir>     ./run bench runs it after the others
set -uo pipefail

BIN=$(readlink -f "${1:?usage: heavy_tunes.sh <bin-dir>}")
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
OUT=$(mktemp -d /tmp/tolvar-heavy-XXXXXX)
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$OUT"
}
trap cleanup EXIT

val() { grep -m1 "^$2=" "$1" 2>/dev/null | cut -d= -f2; }
verdict() { awk -v x="$1" "BEGIN { exit !($2) }" 2>/dev/null && echo ok || echo "NOT MET"; }

exec 3>"$OUT/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$OUT/display")" SDL_AUDIODRIVER=dummy

printf '%-12s %-24s %10s  %s\n' tune figure value target
for kind in most-events densest flood; do
  dir=$OUT/$kind
  mkdir -p "$dir"
  cp "$ROOT"/data/* "$dir/"
  "$BIN/heavy_tune" "$kind" "$dir/Music.mid"
  p=$OUT/$kind.probe
  if [ "$kind" = flood ]; then
    # Refused at open. Without a display the last-resort box fails at once;
    # on the X server it would wait for a player, and SDL turns the probe's
    # SIGTERM into a quit event that nobody reads while the box is up.
    (cd "$dir" && SDL_VIDEODRIVER=dummy "$BIN/startup_probe" tolvar 20000 "$BIN/tolvar") >"$p" 2>"$p.err"
    printf '%-12s %-24s %10s  %s\n' "$kind" "window shown" "$(val "$p" map_ms)" "none"
    printf '%-12s %-24s %10s  %s\n' "$kind" "exit code" "$(val "$p" exit_code)" "1"
    printf '%-12s %-24s %10s  %s %s\n' "$kind" "peak RSS MB" "$(val "$p" max_rss_mb)" "< 150" \
      "$(verdict "$(val "$p" max_rss_mb)" "x < 150")"
    grep -o 'too heavy to play.*' "$p.err" | head -n1 | sed "s/^/$kind  /"
    continue
  fi
  (cd "$dir" && "$BIN/startup_probe" tolvar 20000 "$BIN/tolvar") >"$p" 2>"$p.err" &
  probe=$!
  for _ in $(seq 200); do
    grep -q '^map_ms=' "$p" && break
    sleep 0.05
  done
  sleep 1
  wid=$(xdotool search --name '^tolvar$' 2>/dev/null | head -1)
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" key Escape 2>/dev/null
  wait "$probe"
  printf '%-12s %-24s %10s  %s %s\n' "$kind" "start to window ms" "$(val "$p" map_ms)" "< 2000" \
    "$(verdict "$(val "$p" map_ms)" "x < 2000")"
  printf '%-12s %-24s %10s  %s %s\n' "$kind" "peak RSS MB" "$(val "$p" max_rss_mb)" "< 150" \
    "$(verdict "$(val "$p" max_rss_mb)" "x < 150")"
  r=$OUT/$kind.round
  "$BIN/tickrate" round "$dir" >"$r" 2>/dev/null
  printf '%-12s %-24s %10s  %s %s\n' "$kind" "round ticks/s" "$(val "$r" ticks_per_s)" "50 (+-0.5 %)" \
    "$(verdict "$(val "$r" ticks_per_s)" "x >= 49.75 && x <= 50.25")"
  printf '%-12s %-24s %10s  %s %s\n' "$kind" "Space -> banner s" "$(val "$r" space_to_banner_s)" \
    "30.0 (+-0.05)" "$(verdict "$(val "$r" space_to_banner_s)" "x >= 29.95 && x <= 30.05")"
  printf '%-12s %-24s %10s  %s\n' "$kind" "round CPU % of a core" "$(val "$r" cpu_process_pct)" "(with music)"
done
