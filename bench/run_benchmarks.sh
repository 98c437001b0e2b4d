#!/usr/bin/env bash
# Runs the benchmarks of the games and prints one summary table: each figure,
# its target, what was measured, and whether the target is met.
#
#   bench/run_benchmarks.sh <bin-dir>        ./run bench does it with build/bin
#
# The real-window figures run under a private Xvfb (tests/common/xvfb.sh) with
# SDL_AUDIODRIVER=dummy, so the tune plays at real-time pace without a sound
# card; Space to the first note runs through a private PulseAudio server
# (tests/real/pulse.sh). Other work on the machine disturbs the timings: the
# lines under the table say how busy it was. Settings from the environment:
#   BENCH_STARTUPS       starts of each game for its peak memory (default 5)
#   BENCH_STARTUP_PAIRS  starts of each game and of a bare SDL window, taken
#                        alternately, for the start-up figures (default 9)
#   BENCH_NOTES          program starts for Space to the first note (default 8)
#   BENCH_TUNE_SECONDS   the lengths of the generated tunes played in a round
#                        each, a list (see bench/tune_lengths.sh)
#   BENCH_GBENCH_ARGS    extra arguments for bench_worm
# Targets not met are reported, not failed on; the exit code is 1 when a
# figure could not be measured.
set -uo pipefail

BIN=$(readlink -f "${1:?usage: run_benchmarks.sh <bin-dir>}")
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
DATA=$ROOT/data
STARTUPS=${BENCH_STARTUPS:-5}
STARTUP_PAIRS=${BENCH_STARTUP_PAIRS:-9}
OUT=$(mktemp -d "${TMPDIR:-/tmp}/tolvar-bench.XXXXXX")
TABLE=$OUT/table.txt  # the summary's rows
NOTES=$OUT/notes.txt  # the conditions they were measured in
: >"$TABLE"
: >"$NOTES"
XVFB_PID=

cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$OUT"
}
trap cleanup EXIT

section() { printf '\n=== %s ===\n' "$*"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else if (NR) print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b }'; }
# One row of the table: figure, target, measured, and the target as an awk
# condition on the measured value x. A figure not measured is "not measured".
row() {
  local figure=$1 target=$2 measured=${3:-} cond=$4 met
  if [ -z "$measured" ]; then
    measured="-"
    met="not measured"
  elif awk -v x="$measured" "BEGIN { exit !($cond) }"; then
    met=yes
  else
    met=no
  fi
  printf '%s\t%s\t%s\t%s\n' "$figure" "$target" "$measured" "$met" >>"$TABLE"
}
note() { echo "$*" >>"$NOTES"; }
# shellcheck source=lib.sh
source "$ROOT/bench/lib.sh"
summary() {
  note "load (1/5/15 min) at the end: $(load)"
  section "Summary"
  {
    printf 'figure\ttarget\tmeasured\tmet\n'
    cat "$TABLE"
  } | awk -F'\t' '{ for (i = 1; i <= 4; i++) { c[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
      END {
        for (r = 1; r <= NR; r++) {
          printf "%-*s | %-*s | %-*s | %s\n", w[1], c[r, 1], w[2], c[r, 2], w[3], c[r, 3], c[r, 4]
          if (r > 1) continue
          for (i = 1; i <= 4; i++) { d = sprintf("%*s", w[i], ""); gsub(/ /, "-", d); printf "%s%s", d, (i < 4 ? "-|-" : "\n") }
        }
      }'
  echo
  cat "$NOTES"
  echo "targets not met: $(grep -c $'\tno$' "$TABLE")"
  ! grep -q $'\tnot measured$' "$TABLE"
}
# Waits until a startup_probe's output `$1` tells that the window is shown (or
# that it never was), at most 10 s.
wait_map() {
  for _ in $(seq 200); do
    grep -q '^map_ms=' "$1" && return 0
    sleep 0.05
  done
}

section "Conditions"
echo "date:        $(date -Is)"
echo "host:        $(uname -srm), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "binaries:    $BIN"
note "$(nproc) cores, load (1/5/15 min) at the start: $(load); Xvfb 1280x1024x24, SDL_AUDIODRIVER=dummy"

# ---------------------------------------------------------------------------
section "The worm step and the movement ticks, headless (3 repetitions, medians)"
# shellcheck disable=SC2086
(cd "$OUT" && "$BIN/bench_worm" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_color=false ${BENCH_GBENCH_ARGS:-}) 2>&1 | tee "$OUT/bench_worm.txt" |
  grep -vE '^\*\*\*WARNING|^fluidsynth'
# The median line of benchmark $1: its CPU time in ns, or counter $2.
# "<benchmark>_median <time> <unit> <cpu> <unit> <iterations> key=value..."
gb() {
  awk -v b="$1" -v what="${2:-time}" '$1 == b "_median" {
      if (what == "time") { t = $4; u = $5
        if (u == "us") t *= 1000; else if (u == "ms") t *= 1e6; else if (u == "s") t *= 1e9
        print t; exit }
      for (i = 7; i <= NF; i++) {
        split($i, kv, "=")
        if (kv[1] != what) continue
        v = kv[2]; s = substr(v, length(v)); f = 1
        if (s == "k") f = 1e3; else if (s == "M") f = 1e6; else if (s == "m") f = 1e-3
        else if (s == "u") f = 1e-6; else if (s == "n") f = 1e-9
        if (f != 1) v = substr(v, 1, length(v) - 1)
        print v * f; exit
      }
    }' "$OUT/bench_worm.txt"
}
row "worm step, straight on: ns a step" "< 200" "$(gb BM_StepWormStraight)" "x < 200"
row "worm step, circling: ns a step" "< 200" "$(gb BM_StepWormCircling)" "x < 200"
for b in BM_StepWormStraight BM_StepWormCircling; do gb $b mallocs_per_iter; done >"$OUT/step_mallocs"
row "worm step: heap allocations a step" "0" "$(sort -g "$OUT/step_mallocs" | tail -n1)" "x == 0"
row "movement tick, tolvar: heap allocations" "0" "$(gb BM_SoloMovementTick mallocs_per_iter)" "x == 0"
row "movement tick, tolvarduo: heap allocations" "0" "$(gb BM_DuelMovementTick mallocs_per_iter)" "x == 0"

# ---------------------------------------------------------------------------
section "Xvfb"
# shellcheck source=../tests/common/xvfb.sh
source "$ROOT/tests/common/xvfb.sh"
if ! command -v Xvfb >/dev/null || ! xvfb_start 1280x1024x24 "$OUT/xvfb.log"; then
  cat "$OUT/xvfb.log" 2>/dev/null
  row "the real-window figures" "Xvfb running" "" "0"
  summary
  exit 1
fi
export SDL_AUDIODRIVER=dummy
echo "Xvfb on $DISPLAY (pid $XVFB_PID)"

# ---------------------------------------------------------------------------
section "Tick rate of the toolkit's event loop: a worm window, 10 s"
f=$OUT/worm.txt
s=$(cpu_sample)
"$BIN/tickrate" worm 10 | tee "$f"
note "worm window: the machine was $(busy_since "$s") % busy"
row "event loop: ticks a second" "50 (49.75 - 50.25)" "$(val "$f" ticks_per_s)" "x >= 49.75 && x <= 50.25"
row "event loop: p99 tick interval ms" "< 22" "$(val "$f" interval_p99_ms)" "x < 22"
row "event loop: ticks lost to drift" "0" "$(val "$f" tick_deficit)" "x == 0"

# ---------------------------------------------------------------------------
section "A real tolvar round (white level 1, autopilot, music) against a bare SDL loop"
b=$OUT/bare.txt
r=$OUT/round.txt
echo "--- bare SDL loop, 30 s (load $(load))"
s=$(cpu_sample)
"$BIN/bare_sdl_loop" 30 | tee "$b"
busyBare=$(busy_since "$s")
echo "--- tolvar round to the banner (load $(load))"
s=$(cpu_sample)
"$BIN/tickrate" round "$DATA" 2>&1 | grep -v '^fluidsynth' | tee "$r"
note "round: $(val "$r" cpu_process_pct) % of a core, bare SDL loop $(val "$b" cpu_process_pct) %;" \
  "the machine was $(busy_since "$s") % busy during the round, $busyBare % during the loop"
row "round: ticks a second" "50 (49.75 - 50.25)" "$(val "$r" ticks_per_s)" "x >= 49.75 && x <= 50.25"
row "round: p99 tick interval ms" "< 22" "$(val "$r" interval_p99_ms)" "x < 22"
row "round: ticks from Space to the banner" "1500" "$(val "$r" ticks)" "x == 1500"
row "round: Space -> banner s" "30 (29.95 - 30.05)" "$(val "$r" space_to_banner_s)" "x >= 29.95 && x <= 30.05"
row "round: CPU / a bare SDL loop's" "<= 1.5" \
  "$(ratio "$(val "$r" cpu_process_pct)" "$(val "$b" cpu_process_pct)")" "x <= 1.5"
row "round: resident memory 10 s after Space MB" "<= 30" "$(val "$r" rss_10s_mb)" "x <= 30"
row "round: peak resident memory MB" "< 50" "$(val "$r" peak_rss_mb)" "x < 50"

# ---------------------------------------------------------------------------
section "Peak memory of each game: $STARTUPS starts, each with 3 s of a round"
for game in tolvar tolvarduo; do
  rss=$OUT/$game.rss
  : >"$rss"
  for i in $(seq "$STARTUPS"); do
    p=$OUT/$game.probe$i
    (cd "$DATA" && "$BIN/startup_probe" "$game" 20000 "$BIN/$game") >"$p" 2>"$p.err" &
    probe=$!
    wait_map "$p"
    wid=$(xdotool search --name "^$game\$" 2>/dev/null | head -1)
    if [ -n "$wid" ]; then
      xdotool windowfocus --sync "$wid" key F2 2>/dev/null
      sleep 0.3
      xdotool key space
      sleep 3  # the round's first 3 s, with the tune
      xdotool key Escape
    fi
    wait "$probe"
    echo "$game start $i: window after $(val "$p" map_ms) ms, peak $(val "$p" max_rss_mb) MB, exit $(val "$p" exit_code)"
    val "$p" max_rss_mb >>"$rss"
  done
  row "$game: peak resident memory MB (median)" "< 50" "$(median <"$rss")" "x < 50"
done

# ---------------------------------------------------------------------------
section "Space to the first note, through PulseAudio's null sink"
(
  # What pulse.sh needs: a scratch folder, a folder for its log, and `fail`.
  # shellcheck disable=SC2034
  TMP=$OUT OUT_DIR=$OUT
  # shellcheck disable=SC2317
  fail() { echo "$*" >&2; exit 1; }
  # shellcheck source=../tests/real/pulse.sh
  source "$ROOT/tests/real/pulse.sh"
  trap stop_pulse EXIT
  if missing=$(pulse_tools_missing) || [ ! -x "$BIN/note_latency" ]; then
    echo "${missing:-note_latency} is missing: not measured"
    exit 1
  fi
  start_pulse
  s=$(cpu_sample)
  (cd "$DATA" && SDL_AUDIODRIVER=pulseaudio "$BIN/note_latency" tolvar_sink "${BENCH_NOTES:-8}" \
    "$BIN/tolvar") 2>/dev/null | tee "$OUT/latency.txt"
  note "Space -> first note: $(val "$OUT/latency.txt" first_trials) starts; the machine was $(busy_since "$s") % busy"
)
f=$OUT/latency.txt
row "Space -> first note ms (median)" "< 60" "$(val "$f" first_median_ms)" "x < 60"
gaps=$(awk -F= '/^(first|next)_dropouts=/ { n += $2; seen = 1 } END { if (seen) print n }' "$f" 2>/dev/null)
row "silent gaps in a round's first 1.5 s" "0" "$gaps" "x == 0"

# ---------------------------------------------------------------------------
section "Start-up beside a bare SDL window: $STARTUP_PAIRS starts each, alternately"
for game in tolvar tolvarduo; do
  c=$OUT/$game.compare
  (cd "$DATA" && "$BIN/startup_probe" --compare "$STARTUP_PAIRS" "$BIN/$game" "$BIN/startup_floor") | tee "$c"
  row "$game: exec -> window shown ms (median)" "< 300" "$(val "$c" game_map_ms_median)" "x < 300"
  row "$game: start-up / a bare SDL window's" "<= 1.3" "$(val "$c" ratio)" "x <= 1.3"
  note "$game start-up: $(val "$c" game_map_ms_median) ms, bare SDL window $(val "$c" floor_map_ms_median) ms;" \
    "the machine was $(val "$c" machine_busy_pct) % busy"
done

# ---------------------------------------------------------------------------
section "The costliest tunes the music device accepts, in the real game"
for kind in most-events densest flood; do
  dir=$OUT/$kind
  mkdir -p "$dir"
  cp "$DATA"/* "$dir/"
  "$BIN/heavy_tune" "$kind" "$dir/Music.mid"
  p=$OUT/$kind.probe
  if [ "$kind" = flood ]; then
    # Refused at open. Without a display the last-resort box is not shown,
    # so the probe measures the refusal alone.
    (cd "$dir" && SDL_VIDEODRIVER=dummy "$BIN/startup_probe" tolvar 20000 "$BIN/tolvar") >"$p" 2>"$p.err"
    grep -o 'too heavy to play.*' "$p.err" | head -n1
    row "tune too heavy: refused, exit code" "1" "$(val "$p" exit_code)" "x == 1"
    row "tune too heavy: window shown" "none" "$(val "$p" map_ms)" 'x == "none"'
    row "tune too heavy: peak resident memory MB" "< 150" "$(val "$p" max_rss_mb)" "x < 150"
    continue
  fi
  (cd "$dir" && "$BIN/startup_probe" tolvar 20000 "$BIN/tolvar") >"$p" 2>"$p.err" &
  probe=$!
  wait_map "$p"
  sleep 1  # the start with its heavy tune goes on after the window is shown
  wid=$(xdotool search --name '^tolvar$' 2>/dev/null | head -1)
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" key Escape 2>/dev/null
  wait "$probe"
  r=$OUT/$kind.round
  "$BIN/tickrate" round "$dir" >"$r" 2>/dev/null
  cat "$p" "$r"
  row "tune $kind: exec -> window shown ms" "< 2000" "$(val "$p" map_ms)" "x < 2000"
  row "tune $kind: peak resident memory MB" "< 150" "$(val "$p" max_rss_mb)" "x < 150"
  row "tune $kind: round, ticks a second" "50 (49.75 - 50.25)" "$(val "$r" ticks_per_s)" "x >= 49.75 && x <= 50.25"
  row "tune $kind: round, Space -> banner s" "30 (29.95 - 30.05)" "$(val "$r" space_to_banner_s)" "x >= 29.95 && x <= 30.05"
done

# ---------------------------------------------------------------------------
section "Memory with tunes of 10 s to 10 minutes: a round with each (bench/tune_lengths.sh)"
# Under an Xvfb of its own, one round after another.
t=$OUT/tunes.txt
bash "$ROOT/bench/tune_lengths.sh" "$BIN" 2>&1 | tee "$t"
# The value of key $2 on the line of tune $1.
tune_val() {
  awk -v s="$1" -v k="$2=" '$1 == "tune_s=" s {
      for (i = 2; i <= NF; i++) if (index($i, k) == 1) { print substr($i, length(k) + 1); exit } }' "$t"
}
lengths=$(val "$t" tune_seconds)
[ -n "$lengths" ] || row "tunes of 10 s to 10 minutes" "a round each" "" "0"
for s in $lengths; do
  row "tune $s s: resident memory 10 s after Space MB" "<= 30" "$(tune_val "$s" rss_10s_mb)" "x <= 30"
  row "tune $s s: peak resident memory MB" "< 50" "$(tune_val "$s" peak_rss_mb)" "x < 50"
done
note "tune rounds: $(awk '/^tune_s=/ {
    for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (v["cpu_process_pct"] == "") next
    c = v["cpu_process_pct"] + 0; b = v["machine_busy_pct"] + 0
    if (!n++) { cl = ch = c; bl = bh = b }
    cl = c < cl ? c : cl; ch = c > ch ? c : ch; bl = b < bl ? b : bl; bh = b > bh ? b : bh }
  END { if (n) printf "%.1f - %.1f %% of a core; the machine was %d - %d %% busy", cl, ch, bl, bh
        else printf "none measured" }' "$t")"

# ---------------------------------------------------------------------------
section "Ending from outside: a signal, a close request, the window destroyed"
# The real-window test sends SIGTERM, SIGINT, SIGHUP, a close request and
# the window's destruction, in a running round and with an error box open,
# and says how long each end took (SIGKILL's is not counted).
for state in round box; do
  bash "$ROOT/tests/real/ending.sh" "$BIN" "$ROOT" "$OUT/ending-$state" tolvar "$state" 2>&1 |
    tee "$OUT/ending-$state.txt"
done
slowest=$(cat "$OUT"/ending-*.txt 2>/dev/null | awk '/ended in [0-9]+ ms/ && !/^KILL/ {
  n++; for (i = 1; i <= NF; i++) if ($i == "in") ms = $(i + 1); if (ms > m) m = ms }
  END { if (n == 10) print m }')
row "request to end -> program gone ms (slowest of 10)" "< 200" "$slowest" "x < 200"

summary
