#!/usr/bin/env bash
# The games' memory with tunes of every length: a real tolvar round (tickrate
# round) with the game's own tune, then with generated tunes of 10 s to 10
# minutes (heavy_tune long) as the data folder's Music.mid, one after another.
#
#   bench/tune_lengths.sh <bin-dir>          run_benchmarks.sh runs it as a section
#
# Each round runs under a private Xvfb (tests/common/xvfb.sh) with
# SDL_AUDIODRIVER=dummy, alone, so that no round's memory or CPU disturbs
# another's. Prints, before anything is run, the lengths as
#   tune_seconds=10 30 ...
# then one line for each tune as it ends ("game" is data/Music.mid)
#   tune_s=N rss_10s_mb=R peak_rss_mb=P cpu_process_pct=C machine_busy_pct=B
# a value left empty where it could not be measured, and at the end a table.
# Settings from the environment:
#   BENCH_TUNE_SECONDS   the lengths in seconds, a list (default
#                        "10 30 60 90 120 180 240 300 360 420 600")
# The exit code is 1 when a figure could not be measured.
set -uo pipefail

BIN=$(readlink -f "${1:?usage: tune_lengths.sh <bin-dir>}")
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
DATA=$ROOT/data
LENGTHS=${BENCH_TUNE_SECONDS:-10 30 60 90 120 180 240 300 360 420 600}
OUT=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-tunes.XXXXXX")
XVFB_PID=

cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$OUT"
}
trap cleanup EXIT

# shellcheck disable=SC2086
echo "tune_seconds="$LENGTHS
for s in $LENGTHS; do
  if ! [[ $s =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    echo "tune_lengths.sh: BENCH_TUNE_SECONDS holds lengths in seconds, not \"$s\"" >&2
    exit 2
  fi
done

# shellcheck source=lib.sh
source "$ROOT/bench/lib.sh"

# shellcheck source=../tests/common/xvfb.sh
source "$ROOT/tests/common/xvfb.sh"
if ! command -v Xvfb >/dev/null || ! xvfb_start 1280x1024x24 "$OUT/xvfb.log"; then
  echo "tune_lengths.sh: no Xvfb, nothing measured" >&2
  cat "$OUT/xvfb.log" 2>/dev/null >&2
  for s in game $LENGTHS; do
    echo "tune_s=$s rss_10s_mb= peak_rss_mb= cpu_process_pct= machine_busy_pct="
  done
  exit 1
fi
export SDL_AUDIODRIVER=dummy
echo "Xvfb on $DISPLAY (pid $XVFB_PID); load (1/5/15 min) $(cut -d' ' -f1-3 /proc/loadavg)"

# One round with the data folder's files and the tune as Music.mid: the game's
# own for "game", else one of $1 seconds.
round() {
  local s=$1 dir=$OUT/tune-$1 r=$OUT/tune-$1.round busy
  mkdir -p "$dir"
  cp "$DATA"/* "$dir/"
  : >"$r"
  busy=$(cpu_sample)
  if [ "$s" != game ] && ! "$BIN/heavy_tune" long "$s" "$dir/Music.mid" >"$r.err" 2>&1; then
    echo "tune $s: not written: $(cat "$r.err")" >&2
  elif ! "$BIN/tickrate" round "$dir" >"$r" 2>"$r.err"; then
    echo "tune $s: the round did not end at the banner (banner_seen=$(val "$r" banner_seen))" >&2
    grep -v '^fluidsynth' "$r.err" | tail -n 5 >&2
  fi
  busy=$(busy_since "$busy")
  rm -rf "$dir"
  echo "tune_s=$s rss_10s_mb=$(val "$r" rss_10s_mb) peak_rss_mb=$(val "$r" peak_rss_mb)" \
    "cpu_process_pct=$(val "$r" cpu_process_pct) machine_busy_pct=$busy" | tee -a "$OUT/lines"
}

for s in game $LENGTHS; do round "$s"; done

echo
# The table; a figure not measured is "-".
awk '
  function get(key,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) return kv[2] == "" ? "-" : kv[2] }
    return "-"
  }
  function line(a, b, c, d, e) { printf "%-14s | %-19s | %-7s | %-15s | %s\n", a, b, c, d, e }
  BEGIN {
    line("tune", "resident 10 s in MB", "peak MB", "CPU % of a core", "machine busy %")
    print "---------------|---------------------|---------|-----------------|---------------"
  }
  {
    s = get("tune_s")
    cpu = get("cpu_process_pct")
    line(s == "game" ? "data/Music.mid" : s " s", get("rss_10s_mb"), get("peak_rss_mb"),
         cpu == "-" ? cpu : sprintf("%.1f", cpu), get("machine_busy_pct"))
  }' "$OUT/lines"
echo "targets: resident memory 10 s after Space <= 30 MB, peak < 50 MB"
echo "load (1/5/15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
! grep -qE '=( |$)' "$OUT/lines"
