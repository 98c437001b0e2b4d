// Bench-only measuring helpers for the real event loop: tick times from the
// steady clock, CPU time of the process and of the loop's thread, and a
// summary printed as "key=value" lines for run_benchmarks.sh.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench {

inline std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// CPU seconds, user + system, of the whole process or of the calling thread.
inline double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

// A snapshot taken at the start and at the end of a measured period.
struct Mark {
  std::int64_t ns = 0;
  double processCpu = 0;
  double threadCpu = 0;
  static Mark Take() { return {NowNs(), CpuSeconds(RUSAGE_SELF), CpuSeconds(RUSAGE_THREAD)}; }
};

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(std::ceil(p / 100.0 * v.size()));
  return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

// Prints the figures of a run of ticks of `periodMs` that started (the timer
// switched on) at `timerOn`, with `ticks` the time each tick's handler ran.
inline void PrintTicks(const char* prefix, const std::vector<std::int64_t>& ticks,
                       std::int64_t timerOn, double periodMs) {
  const std::size_t n = ticks.size();
  std::printf("%sticks=%zu\n", prefix, n);
  if (n < 2) return;
  std::vector<double> intervals;
  intervals.reserve(n - 1);
  for (std::size_t i = 1; i < n; ++i) intervals.push_back((ticks[i] - ticks[i - 1]) / 1e6);
  const double spanS = (ticks[n - 1] - ticks[0]) / 1e9;
  std::printf("%sticks_per_s=%.3f\n", prefix, (n - 1) / spanS);
  std::printf("%sinterval_p50_ms=%.3f\n", prefix, Percentile(intervals, 50));
  std::printf("%sinterval_p99_ms=%.3f\n", prefix, Percentile(intervals, 99));
  std::printf("%sinterval_max_ms=%.3f\n", prefix,
              *std::max_element(intervals.begin(), intervals.end()));
  const auto late =
      std::count_if(intervals.begin(), intervals.end(), [](double v) { return v >= 22.0; });
  std::printf("%sintervals_22ms_or_more=%ld\n", prefix, static_cast<long>(late));
  // Drift: the ticks the grid of the timer promises by the last tick against
  // those handled, and how late the last tick came against its grid point.
  const double lastMs = (ticks[n - 1] - timerOn) / 1e6;
  const long expected = static_cast<long>(std::floor(lastMs / periodMs + 1e-9));
  std::printf("%sexpected_ticks=%ld\n", prefix, expected);
  std::printf("%stick_deficit=%ld\n", prefix, expected - static_cast<long>(n));
  std::printf("%slast_tick_late_ms=%.3f\n", prefix, lastMs - n * periodMs);
  double lateSum = 0;
  for (std::size_t i = 0; i < n; ++i) lateSum += (ticks[i] - timerOn) / 1e6 - (i + 1) * periodMs;
  std::printf("%smean_tick_late_ms=%.3f\n", prefix, lateSum / n);
}

inline void PrintCpu(const char* prefix, const Mark& a, const Mark& b) {
  const double wall = (b.ns - a.ns) / 1e9;
  std::printf("%swall_s=%.3f\n", prefix, wall);
  std::printf("%scpu_process_pct=%.3f\n", prefix, 100.0 * (b.processCpu - a.processCpu) / wall);
  std::printf("%scpu_loop_thread_pct=%.3f\n", prefix, 100.0 * (b.threadCpu - a.threadCpu) / wall);
}

}  // namespace bench
