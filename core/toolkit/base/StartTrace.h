// Timestamps of the start-up phases, for the start-up benchmark
// (bench/startup_probe). Written to standard error only when the environment
// asks for them with TOLVAR_START_TRACE=1, and only until the window has been
// shown; otherwise every call returns at once and nothing is written.
//
// Lines, in steady-clock nanoseconds (CLOCK_MONOTONIC, which the probe shares):
//   start_trace mark <what> <ns>
//   start_trace begin <what>                      a span has begun
//   start_trace span <what> <begin ns> <end ns>   and it has ended
// A span begun before the window was shown is reported when it ends, also
// after that.
#pragma once

#include <cstdint>

namespace tk {

// True while the trace is asked for and the window has not been shown yet.
bool StartTraceOn();
// Records that the start has reached `what` (a literal).
void StartTraceMark(const char* what);
// Ends the trace: the window is shown with its first picture.
void StartTraceEnd();

// Records how long a piece of the start took, from construction to destruction.
class StartTraceSpan {
 public:
  explicit StartTraceSpan(const char* what);
  ~StartTraceSpan();
  StartTraceSpan(const StartTraceSpan&) = delete;
  StartTraceSpan& operator=(const StartTraceSpan&) = delete;

 private:
  const char* what_;
  std::int64_t begin_;  // 0 when the trace is off
};

}  // namespace tk
