// The start-up trace: a handful of lines on standard error, on request only.
#include "toolkit/base/StartTrace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tk {
namespace {

std::atomic<bool>& TraceOn() {
  static std::atomic<bool> on{[] {
    const char* v = std::getenv("TOLVAR_START_TRACE");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }()};
  return on;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool StartTraceOn() {
  return TraceOn().load(std::memory_order_relaxed);
}

void StartTraceMark(const char* what) {
  if (!StartTraceOn()) return;
  std::fprintf(stderr, "start_trace mark %s %lld\n", what, static_cast<long long>(NowNs()));
}

void StartTraceEnd() {
  if (!StartTraceOn()) return;
  StartTraceMark("end");
  TraceOn().store(false);
}

StartTraceSpan::StartTraceSpan(const char* what)
    : what_(what), begin_(StartTraceOn() ? NowNs() : 0) {
  if (begin_ != 0) std::fprintf(stderr, "start_trace begin %s\n", what_);
}

// A span begun during the start is reported even when it ends after the
// window has been shown, as the sound font's loading may.
StartTraceSpan::~StartTraceSpan() {
  if (begin_ == 0) return;
  std::fprintf(stderr, "start_trace span %s %lld %lld\n", what_, static_cast<long long>(begin_),
               static_cast<long long>(NowNs()));
}

}  // namespace tk
