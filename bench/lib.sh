# shellcheck shell=bash
# Shared by the benchmark scripts: reading a program's key=value output, and
# how busy the machine was while a figure was measured.

# The value of key=value line `$2` in file `$1`.
val() { grep -m1 "^$2=" "$1" 2>/dev/null | cut -d= -f2; }
# How busy the whole machine was (all cores, every process) between a sample
# and now, in %.
cpu_sample() { awk '/^cpu / { t = 0; for (i = 2; i <= NF; i++) t += $i; print t, $5 + $6 }' /proc/stat; }
busy_since() {
  local t0 i0 t1 i1
  read -r t0 i0 <<<"$1"
  read -r t1 i1 <<<"$(cpu_sample)"
  awk -v a=$((t1 - t0)) -v b=$((i1 - i0)) 'BEGIN { printf "%.0f", (a > 0 ? 100 * (a - b) / a : 0) }'
}
