// Replaying the rendered tune with its fades and tails.
#include "toolkit/music/SamplePlayer.h"

#include <algorithm>
#include <cmath>

namespace tk {

bool SamplePlayer::Render(float* stereo, int frames, bool playing, std::int64_t& pos) {
  for (Voice& v : voices_) {
    if (v.on) MixVoice(v, stereo, frames);
  }
  if (!playing) return false;
  const int n = static_cast<int>(std::clamp<std::int64_t>(endFrame_ - pos, 0, frames));
  tune_.Mix(pos, n, gain_, FadeStep(), stereo);
  pos += n;
  if (pos < endFrame_) return false;
  Voice tail{pos, gain_, FadeStep(), true};
  gain_ = 0.0f;
  MixVoice(tail, stereo + 2 * n, frames - n);
  if (tail.on) AddVoice(tail);
  return true;
}

void SamplePlayer::Starting(std::int64_t pos) {
  gain_ = pos == 0 ? 1.0f : 0.0f;
}

void SamplePlayer::Halting(std::int64_t pos) {
  if (gain_ > 0.0f) AddVoice(Voice{pos, gain_, -FadeStep(), true});
  gain_ = 0.0f;
}

void SamplePlayer::MixVoice(Voice& v, float* stereo, int frames) {
  int n = frames;
  bool faded = false;
  if (v.step < 0.0f) {
    const int left = static_cast<int>(std::ceil(v.gain / -v.step));
    faded = left <= n;
    n = std::min(n, left);
  }
  tune_.Mix(v.pos, n, v.gain, v.step, stereo);
  v.pos += n;
  if (faded || (tune_.Finished() && v.pos >= tune_.End())) v.on = false;
}

void SamplePlayer::AddVoice(const Voice& v) {
  // Four are more than pausing and resuming as fast as keys repeat can use;
  // should they all sound, the quietest gives way.
  Voice* slot = &voices_[0];
  for (Voice& other : voices_) {
    if (!other.on) {
      slot = &other;
      break;
    }
    if (other.gain < slot->gain) slot = &other;
  }
  *slot = v;
}

}  // namespace tk
