#!/usr/bin/env bash
# Runs every benchmark of the games and prints a summary with the targets
# beside the figures.
#
#   bench/run_benchmarks.sh <bin-dir>        ./run bench does it with build/bin
#
# Starts its own Xvfb (tests/common/xvfb.sh) on a free display for the real-window measurements, with
# SDL_AUDIODRIVER=dummy (the tune is rendered at real-time pace without a sound
# card). Settings from the environment:
#   BENCH_LOOP_REPEAT  how often the 10 s tick-rate run, the pair "bare SDL
#                      loop, real round" (30 s each) and the music trio
#                      "rendered, floor, live" (about 85 s each) are repeated
#                      (default 1)
#   BENCH_STARTUPS     start-ups timed per game (default 5)
#   BENCH_STARTUP_PAIRS  starts of each game and of the bare SDL window, taken
#                      alternately, for the start-up ratio (default 9)
#   BENCH_GBENCH_ARGS  extra arguments for the Google Benchmark programs
#   BENCH_NOTES        program starts for the Space-to-first-note figure (default 8)
set -uo pipefail

BIN=$(readlink -f "${1:?usage: run_benchmarks.sh <bin-dir>}")
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
DATA=$ROOT/data
LOOP_REPEAT=${BENCH_LOOP_REPEAT:-1}
STARTUPS=${BENCH_STARTUPS:-5}
STARTUP_PAIRS=${BENCH_STARTUP_PAIRS:-9}
OUT=$(mktemp -d /tmp/tolvar-bench-XXXXXX)
SUMMARY=$OUT/summary.txt
: >"$SUMMARY"
XVFB_PID=""
FAILED=0   # a figure could not be measured
NOT_MET=0

cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$OUT"
}
trap cleanup EXIT

section() { printf '\n=== %s ===\n' "$*"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# The value of key=value line `$2` in file `$1`.
val() { grep -m1 "^$2=" "$1" 2>/dev/null | cut -d= -f2; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One summary row: what, measured, target, verdict (an awk condition on x).
row() {
  local what=$1 measured=$2 target=$3 cond=${4:-}
  local verdict="info"
  if [ -n "$cond" ]; then
    if [ -z "$measured" ] || [ "$measured" = "n/a" ]; then
      verdict="NOT MEASURED"
      FAILED=1
    elif awk -v x="$measured" "BEGIN { exit !($cond) }"; then
      verdict="met"
    else
      verdict="NOT MET"
      NOT_MET=$((NOT_MET + 1))
    fi
  fi
  printf '%-48s %14s   %-24s %s\n' "$what" "$measured" "$target" "$verdict" >>"$SUMMARY"
}
note() { printf '  %s\n' "$*" >>"$SUMMARY"; }
# How busy the whole machine was (all cores, every process) between a sample
# and now: other builds on the machine disturb the timings.
cpu_sample() { awk '/^cpu / { t = 0; for (i = 2; i <= NF; i++) t += $i; print t, $5 + $6 }' /proc/stat; }
busy_since() {
  local t0 i0 t1 i1
  read -r t0 i0 <<<"$1"
  read -r t1 i1 <<<"$(cpu_sample)"
  awk -v a=$((t1 - t0)) -v b=$((i1 - i0)) 'BEGIN { printf "%.0f", (a > 0 ? 100 * (a - b) / a : 0) }'
}

section "Conditions"
echo "date:        $(date -Is)"
echo "host:        $(uname -srm), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load (1/5/15 min) at start: $(load)"
echo "binaries:    $BIN"
{
  echo "Conditions: $(nproc) cores, load at start $(load); Xvfb 1280x1024x24, SDL_AUDIODRIVER=dummy"
  printf '%-48s %14s   %-24s %s\n' "figure" "measured" "target" "verdict"
} >>"$SUMMARY"

# ---------------------------------------------------------------------------
section "Google Benchmark programs (3 repetitions, medians)"
for prog in "$BIN"/bench_*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  echo "--- $name (load $(load))"
  # shellcheck disable=SC2086
  (cd /tmp && "$prog" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_color=false ${BENCH_GBENCH_ARGS:-}) 2>&1 | tee "$OUT/$name.txt" |
    grep -vE '^\*\*\*WARNING|^fluidsynth'
done

# "<benchmark>_median <time> <unit> <cpu> <unit> <iterations> key=value..."
gb() {  # gb <file> <benchmark> time|<counter>
  awk -v b="$2" -v what="$3" '$1 == b "_median" || $1 == b "/real_time_median" {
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
    }' "$OUT/$1.txt" 2>/dev/null
}
{
  echo
  echo "Worm step and movement tick (headless, CPU time per iteration, median of 3):"
} >>"$SUMMARY"
if [ -f "$OUT/bench_worm.txt" ]; then
  for b in BM_StepWormStraight BM_StepWormCircling; do
    row "$b ns/step" "$(gb bench_worm $b time)" "< 200" "x < 200"
    row "$b allocs/step" "$(gb bench_worm $b allocs_per_iter)" "0" "x == 0"
  done
  for b in BM_SoloTimer1Timer BM_SoloMovementTick BM_DuelTimer1Timer BM_DuelMovementTick; do
    row "$b ns/tick" "$(gb bench_worm $b time)" "(20 ms budget)"
    row "$b allocs/tick (new)" "$(gb bench_worm $b allocs_per_iter)" "0" "x == 0"
    row "$b mallocs/tick (all)" "$(gb bench_worm $b mallocs_per_iter)" "0" "x == 0"
  done
  row "BM_Solo20msWithClock ns/20 ms" "$(gb bench_worm BM_Solo20msWithClock time)" "(1 s clock included)"
  row "BM_Solo20msWithClock mallocs/20 ms" "$(gb bench_worm BM_Solo20msWithClock mallocs_per_iter)" "(captions, 1/s)"
  note "the tick figures include the bench autopilot (BM_PilotSteer: $(gb bench_worm BM_PilotSteer time) ns)"
else
  row "bench_worm" "n/a" "built?" "0"
fi
if [ -f "$OUT/bench_music.txt" ]; then
  row "music loop check while playing ns" "$(gb bench_music BM_LoopCheckWhilePlaying time)" "< 5000" "x < 5000"
  row "music loop check beside audio thread ns" "$(gb bench_music BM_LoopCheckBesideTheAudioThread time)" "< 5000" "x < 5000"
  row "music block of 46 ms replayed (rendered) us" "$(gb bench_music BM_RenderBlock/0 time | awk '{ print $1 / 1000 }')" "(audio thread)"
  row "music block of 46 ms synthesized live us" "$(gb bench_music BM_RenderBlock/1 time | awk '{ print $1 / 1000 }')" "(the old way)"
  row "music: rendering the whole tune ms" "$(gb bench_music BM_RenderWholeTune time | awk '{ print $1 / 1e6 }')" "(worker, once)"
fi

# ---------------------------------------------------------------------------
section "Xvfb"
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: the real-window measurements are skipped"
  row "real-window measurements" "n/a" "Xvfb needed" "0"
  echo
  cat "$SUMMARY"
  exit 1
fi
# shellcheck source=../tests/common/xvfb.sh
source "$ROOT/tests/common/xvfb.sh"
if ! xvfb_start 1280x1024x24 "$OUT/xvfb.log"; then
  cat "$OUT/xvfb.log"
  row "real-window measurements" "n/a" "Xvfb did not start" "0"
  echo
  cat "$SUMMARY"
  exit 1
fi
export SDL_AUDIODRIVER=dummy
echo "Xvfb on $DISPLAY (pid $XVFB_PID)"

# ---------------------------------------------------------------------------
section "Tick rate of the toolkit's event loop: a worm window, 10 s"
{
  echo
  echo "Real event loop under Xvfb:"
} >>"$SUMMARY"
for i in $(seq "$LOOP_REPEAT"); do
  f=$OUT/worm$i.txt
  echo "--- run $i (load $(load))"
  s=$(cpu_sample)
  "$BIN/tickrate" worm 10 | tee "$f"
  note "worm window run $i: the machine was $(busy_since "$s") % busy (all $(nproc) cores, all processes)"
  row "worm window: ticks/s (run $i)" "$(val "$f" ticks_per_s)" "50 (+-0.5 %)" "x >= 49.75 && x <= 50.25"
  row "worm window: p99 tick interval ms" "$(val "$f" interval_p99_ms)" "< 22" "x < 22"
  row "worm window: intervals >= 22 ms" "$(val "$f" intervals_22ms_or_more)" "(of $(val "$f" ticks))"
  row "worm window: tick deficit (drift)" "$(val "$f" tick_deficit)" "0" "x == 0"
  row "worm window: last tick late ms" "$(val "$f" last_tick_late_ms)" "(no drift: < 20)" "x < 20"
  row "worm window: mallocs per loop cycle (p50)" "$(val "$f" mallocs_per_cycle_p50)" "(0 in our code)"
done

# ---------------------------------------------------------------------------
section "A real tolvar round (white level 1, autopilot, music) against a bare SDL loop"
for i in $(seq "$LOOP_REPEAT"); do
  b=$OUT/bare$i.txt
  r=$OUT/round$i.txt
  echo "--- bare SDL loop, 30 s (load $(load))"
  s=$(cpu_sample)
  "$BIN/bare_sdl_loop" 30 | tee "$b"
  busyBare=$(busy_since "$s")
  echo "--- tolvar round to the banner (load $(load))"
  s=$(cpu_sample)
  "$BIN/tickrate" round "$DATA" 2>&1 | grep -v '^fluidsynth' | tee "$r"
  busyRound=$(busy_since "$s")
  note "run $i: the machine was $busyBare % busy during the bare loop, $busyRound % during the round (all $(nproc) cores)"
  row "round: ticks/s over the round (run $i)" "$(val "$r" ticks_per_s)" "50.0 (+-0.5 %)" "x >= 49.75 && x <= 50.25"
  row "round: ticks handled Space->banner" "$(val "$r" ticks)" "1500" "x == 1500"
  row "round: Space -> banner s" "$(val "$r" space_to_banner_s)" "30.0 (+-0.05)" "x >= 29.95 && x <= 30.05"
  row "round: p99 tick interval ms" "$(val "$r" interval_p99_ms)" "< 22" "x < 22"
  row "round: intervals >= 22 ms" "$(val "$r" intervals_22ms_or_more)" "(of $(val "$r" ticks))"
  row "round: lives left (autopilot kept alive)" "$(val "$r" lives_left)" "3" "x == 3"
  bare=$(val "$b" cpu_process_pct)
  game=$(val "$r" cpu_process_pct)
  loop=$(val "$r" cpu_loop_thread_pct)
  row "bare SDL loop: CPU % of a core" "$bare" "(baseline)"
  row "round: CPU % of a core, whole process" "$game" "(with music)"
  row "round: CPU % of a core, loop thread only" "$loop" "(without audio)"
  ratio=$(awk -v g="$game" -v b="$bare" 'BEGIN { if (b > 0) printf "%.2f", g / b; else print "n/a" }')
  loopratio=$(awk -v g="$loop" -v b="$bare" 'BEGIN { if (b > 0) printf "%.2f", g / b; else print "n/a" }')
  row "round CPU / bare loop CPU" "$ratio" "<= 1.5" "x <= 1.5"
  row "round loop thread CPU / bare loop CPU" "$loopratio" "(music excluded)"
  row "round: mallocs per loop cycle (p50)" "$(val "$r" mallocs_per_cycle_p50)" "(0 in our code)"
  row "round: peak RSS MB" "$(val "$r" peak_rss_mb)" "< 50" "x < 50"
done

# ---------------------------------------------------------------------------
section "Resident memory 10 s into a round, beside a bare SDL window with an audio stream"
{
  echo
  echo "Memory (VmRSS) 10 s after Space in the tolvar round above, when the tune has long been"
  echo "rendered and its synthesizer let go, and 10 s into a bare SDL window whose open audio"
  echo "stream (22050 Hz) writes silence:"
} >>"$SUMMARY"
m=$OUT/memory_floor.txt
echo "--- bare SDL window with a silent audio stream, 11 s (load $(load))"
"$BIN/bare_sdl_loop" 11 --audio --rss-at=10 | tee "$m"
for i in $(seq "$LOOP_REPEAT"); do
  r=$OUT/round$i.txt
  row "round: tune all rendered 10 s in (run $i)" "$(val "$r" rendered_at_10s)" "1" "x == 1"
  row "round: RSS 10 s into the round MB (run $i)" "$(val "$r" rss_10s_mb)" "<= 30" "x <= 30"
done
row "floor: RSS 10 s in MB" "$(val "$m" rss_at_mb)" "(baseline)"

# ---------------------------------------------------------------------------
section "Music rendered once against live synthesis, over the tune's first loop"
{
  echo
  echo "Music: a tolvar round without a clock, past the tune's first loop; CPU from 1 s after"
  echo "Space and from 1 s after the loop, each 10 s, against a bare SDL loop whose open audio"
  echo "stream (22050 Hz) writes silence, measured over the same windows, run by run alternately:"
} >>"$SUMMARY"
for i in $(seq "$LOOP_REPEAT"); do
  r=$OUT/music_rendered$i.txt
  f=$OUT/music_floor$i.txt
  l=$OUT/music_live$i.txt
  echo "--- tune rendered once (load $(load))"
  s=$(cpu_sample)
  "$BIN/tickrate" music "$DATA" 2>&1 | grep -v '^fluidsynth' | tee "$r"
  busyR=$(busy_since "$s")
  early=$(val "$r" early_window_s)
  looped=$(val "$r" looped_window_s)
  echo "--- floor: bare SDL loop with a silent audio stream (load $(load))"
  s=$(cpu_sample)
  "$BIN/bare_sdl_loop" "$(awk -v x="${looped:-80}" 'BEGIN { print x + 11 }')" --audio \
    "--window=${early:-1}:10" "--window=${looped:-80}:10" | tee "$f"
  busyF=$(busy_since "$s")
  echo "--- tune synthesized live (load $(load))"
  s=$(cpu_sample)
  "$BIN/tickrate" music "$DATA" live 2>&1 | grep -v '^fluidsynth' | tee "$l"
  busyL=$(busy_since "$s")
  note "run $i: the machine was $busyR % busy (rendered), $busyF % (floor), $busyL % (live), all $(nproc) cores"
  row "music: tune length ms" "$(val "$r" tune_ms)" "(about 75 s)"
  row "music: round completed, loops seen (rendered)" "$(val "$r" loops)" ">= 1" "x >= 1"
  row "music: round completed, loops seen (live)" "$(val "$l" loops)" ">= 1" "x >= 1"
  row "music: tune all rendered at Space" "$(val "$r" rendered_at_space)" "(1: no live synthesis)"
  row "music: window created -> tune all rendered ms" "$(val "$r" rendered_after_ms)" "(worker, lowest priority)"
  row "floor: CPU % from 1 s" "$(val "$f" cpu_w1_pct)" "(baseline)"
  row "floor: CPU % after the loop" "$(val "$f" cpu_w2_pct)" "(baseline)"
  for way in rendered live; do
    w=$r
    [ "$way" = live ] && w=$l
    e=$(val "$w" cpu_early_pct)
    lp=$(val "$w" cpu_looped_pct)
    row "$way: CPU % from 1 s" "$e" "(whole process)"
    row "$way: CPU % after the loop" "$lp" "(whole process)"
    re=$(awk -v g="$e" -v b="$(val "$f" cpu_w1_pct)" 'BEGIN { if (b > 0 && g != "") printf "%.2f", g / b; else print "n/a" }')
    rl=$(awk -v g="$lp" -v b="$(val "$f" cpu_w2_pct)" 'BEGIN { if (b > 0 && g != "") printf "%.2f", g / b; else print "n/a" }')
    if [ "$way" = rendered ]; then
      row "rendered / floor, from 1 s" "$re" "<= 1.15" "x <= 1.15"
      row "rendered / floor, after the loop" "$rl" "<= 1.15" "x <= 1.15"
      row "rendered: peak RSS MB (whole tune in memory)" "$(val "$w" peak_rss_mb)" "< 50" "x < 50"
    else
      row "live / floor, from 1 s" "$re" "(the old way)"
      row "live / floor, after the loop" "$rl" "(the old way)"
      row "live: peak RSS MB" "$(val "$w" peak_rss_mb)" "(the old way)"
    fi
  done
done

# ---------------------------------------------------------------------------
section "Start-up and peak memory: $STARTUPS runs per game"
{
  echo
  echo "Start-up (exec to window mapped) and peak RSS, median of $STARTUPS;"
  echo "each run: F2, Space, 3 s of a round with music, Esc:"
} >>"$SUMMARY"
for game in tolvar tolvarduo; do
  maps=$OUT/$game.maps
  rss=$OUT/$game.rss
  : >"$maps"
  : >"$rss"
  for i in $(seq "$STARTUPS"); do
    p=$OUT/$game.probe$i
    s=$(cpu_sample)
    if [ -x "$BIN/startup_probe" ]; then
      (cd "$DATA" && "$BIN/startup_probe" "$game" 20000 "$BIN/$game") >"$p" 2>"$p.err" &
      probe=$!
      for _ in $(seq 200); do
        grep -q '^map_ms=' "$p" && break
        sleep 0.05
      done
    else
      # Without the X11 headers: poll for the window (coarser, and it costs CPU).
      t0=$(date +%s%N)
      (cd "$DATA" && /usr/bin/time -f 'max_rss_kb=%M' "$BIN/$game") >"$p" 2>"$p.err" &
      probe=$!
      for _ in $(seq 400); do
        xdotool search --onlyvisible --name "^$game\$" >/dev/null 2>&1 && break
        sleep 0.01
      done
      echo "map_ms=$((($(date +%s%N) - t0) / 1000000))" >>"$p"
    fi
    wid=$(xdotool search --name "^$game\$" 2>/dev/null | head -1)
    if [ -n "$wid" ]; then
      xdotool windowfocus --sync "$wid" key F2 2>/dev/null
      sleep 0.3
      xdotool key space
      sleep 3
      xdotool key Escape
    fi
    wait "$probe"
    m=$(val "$p" map_ms)
    r=$(val "$p" max_rss_mb)
    [ -z "$r" ] && r=$(awk -F= '/max_rss_kb/ { printf "%.1f", $2 / 1024 }' "$p.err")
    echo "$game run $i: window after ${m:-?} ms, peak RSS ${r:-?} MB, exit $(val "$p" exit_code), machine $(busy_since "$s") % busy"
    [ -n "$m" ] && [ "$m" != none ] && echo "$m" >>"$maps"
    [ -n "$r" ] && echo "$r" >>"$rss"
  done
  row "$game: exec -> window shown ms (median)" "$(median <"$maps")" "< 300" "x < 300"
  row "$game: peak RSS MB (median)" "$(median <"$rss")" "< 50" "x < 50"
  note "$game runs: $(tr '\n' ' ' <"$maps")ms; $(tr '\n' ' ' <"$rss")MB"
done

# ---------------------------------------------------------------------------
section "Space to the first note, through PulseAudio's null sink"
(
  TMP=$OUT OUT_DIR=$OUT
  fail() { echo "$*" >&2; exit 1; }
  # shellcheck source=../tests/real/pulse.sh
  source "$ROOT/tests/real/pulse.sh"
  if missing=$(pulse_tools_missing) || [ ! -x "$BIN/note_latency" ]; then
    echo "${missing:-note_latency} is missing: not measured"
    row "Space -> first note ms (median)" "n/a" "< 60" "x < 60"
    exit 0
  fi
  PULSE_DEBUG=1 start_pulse
  s=$(cpu_sample)
  (cd "$DATA" && SDL_AUDIODRIVER=pulseaudio "$BIN/note_latency" tolvar_sink "${BENCH_NOTES:-8}" \
    "$BIN/tolvar") 2>/dev/null | tee "$OUT/notes.txt"
  underruns=$(grep -c 'Implicit underrun' "$OUT/pulseaudio.log")
  stop_pulse
  f=$OUT/notes.txt
  {
    echo
    echo "Space to the first note heard at the sink (recorder delay included), $(val "$f" first_trials) starts;"
    echo "the machine was $(busy_since "$s") % busy:"
  } >>"$SUMMARY"
  row "first round: Space -> note ms (median)" "$(val "$f" first_median_ms)" "< 60" "x < 60"
  row "first round: p10 .. p90 ms" "$(val "$f" first_p10_ms) .. $(val "$f" first_p90_ms)" ""
  row "next round: Space -> note ms (median)" "$(val "$f" next_median_ms)" "(+ the tune's own wait)"
  row "next round: p10 .. p90 ms" "$(val "$f" next_p10_ms) .. $(val "$f" next_p90_ms)" ""
  row "silent gaps >= 5 ms in the first 1.5 s" "$(($(val "$f" first_dropouts) + $(val "$f" next_dropouts)))" "0" "x == 0"
  row "underruns logged by the sound server" "$underruns" "(stream starts and ends too)"
) || row "Space -> first note" "n/a" "pulseaudio needed" "0"

# ---------------------------------------------------------------------------
section "Start-up beside a bare SDL window: $STARTUP_PAIRS starts each, alternately"
{
  echo
  echo "Start-up against the floor (a bare SDL shaped window with an audio stream),"
  echo "median exec -> map of $STARTUP_PAIRS starts each, taken alternately:"
} >>"$SUMMARY"
for game in tolvar tolvarduo; do
  c=$OUT/$game.compare
  if [ -x "$BIN/startup_probe" ] && [ -x "$BIN/startup_floor" ]; then
    (cd "$DATA" && "$BIN/startup_probe" --compare "$STARTUP_PAIRS" "$BIN/$game" "$BIN/startup_floor") | tee "$c"
  fi
  row "$game: exec -> map / bare SDL window's" "$(val "$c" ratio)" "<= 1.3" "x <= 1.3"
  note "$game $(val "$c" game_map_ms_median) ms, floor $(val "$c" floor_map_ms_median) ms; machine $(val "$c" machine_busy_pct) % busy"
done

echo "load (1/5/15 min) at end: $(load)" | tee -a "$SUMMARY"
section "Summary"
cat "$SUMMARY"
echo "targets not met: $NOT_MET"
# Targets not met are reported, not failed on; a figure that could not be
# measured is an error.
exit "$FAILED"
