// The synthesizer the music device plays through, as the device sees it: MIDI
// messages in, stereo samples out. The backend makes it: FluidSynth with a
// General MIDI sound font in the games (platform/fluidsynth/), a synthesizer of
// known waveforms in the headless backend.
#pragma once

#include <cstdint>
#include <vector>

namespace tk {

// One message for the synthesizer at its time from the start of the tune.
struct MidiMessage {
  std::int64_t timeUs = 0;  // microseconds from the start of the tune
  std::uint8_t status = 0;  // 0x80-0xEF: a channel message; 0xF0: system exclusive
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  // System exclusive only: the bytes between F0 and the closing F7, in MidiTune::sysex.
  std::uint32_t sysexStart = 0;
  std::uint32_t sysexLength = 0;
};

// A synthesizer with its instruments loaded. Not thread-safe: one thread at a
// time uses it.
class Synth {
 public:
  virtual ~Synth() = default;
  // Carries out one message of the tune; a system exclusive message finds its
  // bytes in `sysex`.
  virtual void Send(const MidiMessage& message, const std::vector<char>& sysex) = 0;
  // Sustained and held notes first lose their pedals, then every note goes
  // into its release, so the sound dies away instead of being cut off.
  virtual void ReleaseNotes() = 0;
  // Every channel's controllers back to their defaults, pitch bend too.
  virtual void ResetControllers() = 0;
  // Synthesizes the next `frames` frames into `stereo` (interleaved, left
  // first), overwriting what was there.
  virtual void Write(float* stereo, int frames) = 0;
  // The voices still sounding: 0 once every note has died away.
  virtual int ActiveVoices() = 0;
};

}  // namespace tk
