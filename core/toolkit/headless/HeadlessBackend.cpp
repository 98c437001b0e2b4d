// The headless backend: nothing is shown or heard; tests drive time and audio.
#include "toolkit/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/base/Errors.h"
#include "toolkit/headless/FakeSynth.h"

namespace tk {

class HeadlessAudio : public AudioOutput {
 public:
  // The rate is copied here, so a later SetSampleRate leaves an output that is already open at its
  // old rate.
  explicit HeadlessAudio(HeadlessBackend& owner) : owner_(owner), rate_(owner.SampleRate()) {}
  ~HeadlessAudio() override {
    // After this RenderAudio writes silence and no longer calls back into the user. The owner
    // holds a single callback, so one output must be gone before the next is opened.
    owner_.render_ = nullptr;
    owner_.renderUser_ = nullptr;
  }
  int SampleRate() const override { return rate_; }
  // Nothing to lock: the callback runs only inside RenderAudio, on the thread that calls it.
  void Lock() override {}
  void Unlock() override {}
  bool RealTime() const override { return false; }

 private:
  HeadlessBackend& owner_;
  int rate_;
};

HeadlessBackend::HeadlessBackend() : defaultSoundFont_(TOLVAR_DEFAULT_SOUNDFONT) {}

std::unique_ptr<AudioOutput> HeadlessBackend::OpenAudio(AudioRenderFn render, void* user) {
  // Thrown before the callback is stored, so a refused open leaves the backend's audio state
  // untouched.
  if (!audioAvailable_) throw EMCIDeviceError("No audio output device is available");
  render_ = render;
  renderUser_ = user;
  return std::make_unique<HeadlessAudio>(*this);
}

std::unique_ptr<Synth> HeadlessBackend::MakeSynth(const SoundFontImage&, int sampleRate,
                                                  std::string& failure) {
  if (!synthRefusal_.empty()) {
    failure = synthRefusal_;
    return nullptr;
  }
  return std::make_unique<FakeSynth>(sampleRate);
}

void HeadlessBackend::RenderAudio(float* out, int frames) {
  if (render_) {
    render_(renderUser_, out, frames);
  } else {
    std::fill(out, out + 2 * frames, 0.0f);
  }
}

int HeadlessBackend::FramesFor(int ms) {
  // Subtracting two rounded-down running totals carries the fraction over. At 44100 Hz, calls of 1
  // ms give 44 frames nine times, then 441 - 396 = 45. Both totals use the current rate, so
  // changing it causes no jump.
  const std::int64_t before = audioMs_ * sampleRate_ / 1000;
  audioMs_ += ms;
  return static_cast<int>(audioMs_ * sampleRate_ / 1000 - before);
}

std::vector<float> HeadlessBackend::RecordAudioMs(int ms) {
  const int frames = FramesFor(ms);
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  RenderAudio(out.data(), frames);
  return out;
}

void HeadlessBackend::RenderAudioMs(int ms) {
  constexpr int kBlock = kAudioBlockFrames;
  float buf[2 * kBlock];
  long long frames = FramesFor(ms);
  while (frames > 0) {
    const int n = static_cast<int>(std::min<long long>(frames, kBlock));
    RenderAudio(buf, n);
    frames -= n;
  }
}

}  // namespace tk
