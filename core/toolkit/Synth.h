// The synthesizer the music device plays through, as the device sees it: MIDI
// messages in, stereo samples out. FluidSynth with a General MIDI sound font is
// the one the games use (platform/FluidSynth.cpp); a test may put another in
// its place through the backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Midi.h"

namespace tk {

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

// FluidSynth, from platform/FluidSynth.cpp.
//
// The sound font FluidSynth loads when none is named (its setting
// synth.default-soundfont as the FluidSynth the game was built with has it);
// empty when it names none.
std::string FluidSynthDefaultSoundFont();
// A FluidSynth synthesizer at `sampleRate` with `soundFont` loaded, or null
// with the reason, in words for the error log, in `failure`. Takes the time of
// loading the sound font (about 90 ms for the system's General MIDI font).
// FluidSynth's library is loaded while at least one of these exists.
std::unique_ptr<Synth> MakeFluidSynth(const std::string& soundFont, int sampleRate,
                                      std::string& failure);

}  // namespace tk
