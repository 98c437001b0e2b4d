// The headless backend's synthesizer: a waveform a test can predict, in place
// of FluidSynth. Each note-on starts a voice, a sine at the key's pitch in
// equal temperament (A4, key 69, at 440 Hz) with an amplitude of
// kLevel * velocity / 127 on both sides; a note-off, a velocity of 0 or
// ReleaseNotes lets it fall linearly to silence in kReleaseMs, and it is gone.
// Every other message is taken and changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/backend/Synth.h"

namespace tk {

class FakeSynth : public Synth {
 public:
  static constexpr float kLevel = 0.2f;
  static constexpr int kReleaseMs = 50;
  // More at once and the oldest voice goes.
  static constexpr std::size_t kMaxVoices = 64;

  explicit FakeSynth(int sampleRate) : rate_(sampleRate) {}

  void Send(const MidiMessage& message, const std::vector<char>& sysex) override;
  void ReleaseNotes() override;
  void ResetControllers() override {}
  void Write(float* stereo, int frames) override;
  int ActiveVoices() override { return static_cast<int>(voices_.size()); }

 private:
  struct Voice {
    int channel;
    int key;
    double phase;  // in turns
    double step;   // turns a frame
    float level;
    std::int64_t releaseLeft;  // frames of the release still to play; -1 while held
  };
  void Release(Voice& v) const;

  int rate_;
  std::vector<Voice> voices_;
};

}  // namespace tk
