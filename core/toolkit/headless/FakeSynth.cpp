// The synthesizer of known waveforms.
#include "toolkit/headless/FakeSynth.h"

#include <algorithm>
#include <cmath>

namespace tk {

// Only a held voice (-1) starts its release, so a second note-off or ReleaseNotes can't restart a
// fade under way. At 44100 Hz the count is 44100 * 50 / 1000 = 2205 frames.
void FakeSynth::Release(Voice& v) const {
  if (v.releaseLeft < 0) v.releaseLeft = static_cast<std::int64_t>(rate_) * kReleaseMs / 1000;
}

void FakeSynth::Send(const MidiMessage& m, const std::vector<char>&) {
  const int kind = m.status & 0xF0;
  const int channel = m.status & 0x0F;
  const bool noteOn = kind == 0x90 && m.data2 > 0;
  const bool noteOff = kind == 0x80 || (kind == 0x90 && m.data2 == 0);
  // A note-on also releases the key's earlier voice on that channel, so the old note fades beneath
  // the new one.
  if (noteOff || noteOn) {
    for (Voice& v : voices_) {
      if (v.channel == channel && v.key == m.data1) Release(v);
    }
  }
  if (!noteOn) return;
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  const double hz = 440.0 * std::pow(2.0, (m.data1 - 69) / 12.0);
  voices_.push_back({channel, m.data1, 0.0, hz / rate_, kLevel * m.data2 / 127.0f, -1});
}

void FakeSynth::ReleaseNotes() {
  for (Voice& v : voices_) Release(v);
}

void FakeSynth::Write(float* stereo, int frames) {
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  const double releaseFrames = static_cast<double>(rate_) * kReleaseMs / 1000;
  for (Voice& v : voices_) {
    for (int i = 0; i < frames && v.releaseLeft != 0; ++i) {
      double level = v.level;
      // The count drops after its use: with 2205 frames the fade starts at full level and ends at
      // 1/2205.
      if (v.releaseLeft > 0) level *= static_cast<double>(v.releaseLeft--) / releaseFrames;
      const float s = static_cast<float>(level * std::sin(2.0 * M_PI * v.phase));
      stereo[2 * i] += s;
      stereo[2 * i + 1] += s;
      v.phase += v.step;
      // Keeping the phase in [0, 1) preserves its precision; stored in the voice, it joins
      // successive Write calls without a jump.
      v.phase -= std::floor(v.phase);
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return v.releaseLeft == 0; }),
                voices_.end());
}

}  // namespace tk
