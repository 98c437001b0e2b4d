// The tune synthesized once into memory, and the worker that renders it ahead.
#include "toolkit/music/RenderedTune.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace tk {
namespace {

// How long pausing, stopping or a seek fade the sound out, and resuming fades
// it in: short enough to feel instant, long enough that no click is heard.
constexpr int kFadeMs = 20;
// The longest dying away kept after the tune's end; a longer one is faded out.
constexpr int kMaxTailMs = 3000;
// The worker's piece at a time, so the audio thread never waits long for the
// lock: 1024 frames take well under a millisecond to synthesize.
constexpr std::int64_t kWorkerPiece = 1024;
constexpr int kPiece = 256;  // frames synthesized per call

}  // namespace

RenderedTune::RenderedTune(std::unique_ptr<Synth> synth, const MidiTune& tune,
                           const TuneFrames& times, int sampleRate)
    : endFrame_(times.endFrame),
      capacity_(times.endFrame + static_cast<std::int64_t>(kMaxTailMs) * sampleRate / 1000),
      fadeFrames_(std::max(1, kFadeMs * sampleRate / 1000)),
      // Not zeroed: a page only costs memory once the tune has reached it.
      samples_(new std::int16_t[2 * static_cast<std::size_t>(capacity_)]),
      synth_(std::move(synth)),
      sequencer_(tune, times),
      end_(capacity_) {}

RenderedTune::~RenderedTune() {
  StopWorker();
}

std::int64_t RenderedTune::Bytes(std::int64_t endFrame, int sampleRate) {
  return 4 * (endFrame + static_cast<std::int64_t>(kMaxTailMs) * sampleRate / 1000);
}

void RenderedTune::RenderUntil(std::int64_t upTo) {
  if (Ready() >= std::min(upTo, End())) return;
  std::lock_guard<std::mutex> lock(mutex_);
  RenderLocked(upTo);
}

void RenderedTune::Mix(std::int64_t pos, int frames, float& gain, float step, float* out) {
  RenderUntil(pos + frames);
  const std::int64_t avail = std::max<std::int64_t>(0, std::min(pos + frames, Ready()) - pos);
  constexpr float kScale = 1.0f / 32768.0f;
  const std::int16_t* in = avail > 0 ? samples_.get() + 2 * pos : nullptr;
  for (std::int64_t i = 0; i < avail; ++i) {
    gain = std::clamp(gain + step, 0.0f, 1.0f);
    out[2 * i] += gain * kScale * in[2 * i];
    out[2 * i + 1] += gain * kScale * in[2 * i + 1];
  }
  if (avail < frames) gain = std::clamp(gain + step * (frames - avail), 0.0f, 1.0f);
}

void RenderedTune::StartWorker(const std::function<void()>& asBackground) {
  if (worker_.joinable()) return;
  try {
    worker_ = std::thread([this, asBackground] { Work(asBackground); });
  } catch (const std::system_error&) {
    // No thread: the audio thread synthesizes the tune as it first plays.
  }
}

void RenderedTune::StopWorker() {
  quit_.store(true);
  if (worker_.joinable()) worker_.join();
}

void RenderedTune::Finish() {
  while (RenderPiece()) {
  }
  ReleaseSynth();
}

void RenderedTune::Work(const std::function<void()>& asBackground) {
  // Behind the game's own threads, which always come first: the audio
  // thread synthesizes anything it needs before the worker has it.
  if (asBackground) asBackground();
  while (!quit_.load(std::memory_order_relaxed) && RenderPiece()) {
  }
  ReleaseSynth();
}

bool RenderedTune::RenderPiece() {
  if (Finished()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  RenderLocked(ready_.load(std::memory_order_relaxed) + kWorkerPiece);
  return true;
}

void RenderedTune::RenderLocked(std::int64_t upTo) {
  std::int64_t pos = ready_.load(std::memory_order_relaxed);
  const std::int64_t end = end_.load(std::memory_order_relaxed);
  upTo = std::min(upTo, end);
  float piece[2 * kPiece];
  while (pos < upTo) {
    std::int64_t until = upTo;
    if (pos <= endFrame_ && !released_) {
      const std::int64_t due = sequencer_.SendDue(*synth_, pos);
      if (pos == endFrame_) {
        // The tune's end: no note outlasts it, each dies away by its release.
        synth_->ReleaseNotes();
        released_ = true;
      } else {
        until = std::min(until, due);
      }
    }
    const int n = static_cast<int>(std::min<std::int64_t>(kPiece, until - pos));
    synth_->Write(piece, n);
    Store(pos, n, piece);
    pos += n;
    if (released_ && (synth_->ActiveVoices() == 0 || pos == end)) {
      end_.store(pos, std::memory_order_relaxed);  // the tail ends here
      ready_.store(pos, std::memory_order_release);
      return;
    }
    ready_.store(pos, std::memory_order_release);
  }
}

void RenderedTune::Store(std::int64_t pos, int n, const float* in) {
  std::int16_t* out = samples_.get() + 2 * pos;
  // A tail that outlasts the space kept for it fades out before its end.
  const std::int64_t fadeFrom = capacity_ - fadeFrames_;
  for (int i = 0; i < 2 * n; ++i) {
    float v = in[i] * 32768.0f;
    const std::int64_t f = pos + i / 2;
    if (f >= fadeFrom && f >= endFrame_) v *= static_cast<float>(capacity_ - f) / fadeFrames_;
    out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
  }
}

void RenderedTune::ReleaseSynth() {
  std::unique_ptr<Synth> spent;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Finished()) spent = std::move(synth_);
  }
  // Let go outside the lock: freeing the sound font takes a moment.
}

}  // namespace tk
