// The headless backend: nothing is shown or heard; tests drive time and audio.
#include "toolkit/HeadlessBackend.h"

#include <algorithm>

#include "toolkit/Errors.h"

namespace tk {

class HeadlessAudio : public AudioOutput {
 public:
  explicit HeadlessAudio(HeadlessBackend& owner) : owner_(owner) {}
  // Dropping the callback makes later RenderAudio calls give silence instead of calling into a
  // player that is gone; the backend must outlive this object.
  ~HeadlessAudio() override {
    owner_.render_ = nullptr;
    owner_.renderUser_ = nullptr;
  }
  int SampleRate() const override { return owner_.SampleRate(); }
  // The callback runs inside RenderAudio on the caller's own thread, so the lock does nothing.
  void Lock() override {}
  void Unlock() override {}

 private:
  HeadlessBackend& owner_;
};

std::unique_ptr<AudioOutput> HeadlessBackend::OpenAudio(AudioRenderFn render, void* user) {
  if (!audioAvailable_) throw EMCIDeviceError("No audio output device is available");
  render_ = render;
  renderUser_ = user;
  return std::make_unique<HeadlessAudio>(*this);
}

void HeadlessBackend::RenderAudio(float* out, int frames) {
  if (render_) {
    render_(renderUser_, out, frames);
  } else {
    // A frame is two floats, so silence fills 2 * frames values.
    std::fill(out, out + 2 * frames, 0.0f);
  }
}

void HeadlessBackend::RenderAudioMs(int ms) {
  constexpr int kBlock = 512;
  float buf[2 * kBlock];
  // Widened before multiplying so long spans cannot overflow; 1000 ms at 22050 Hz gives 43 blocks
  // of 512 and a last one of 34.
  long long frames = static_cast<long long>(ms) * SampleRate() / 1000;
  while (frames > 0) {
    const int n = static_cast<int>(std::min<long long>(frames, kBlock));
    RenderAudio(buf, n);
    frames -= n;
  }
}

}  // namespace tk
