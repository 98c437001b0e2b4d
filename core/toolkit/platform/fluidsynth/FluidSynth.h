// FluidSynth as the SDL backend makes it for the music device.
#pragma once

#include <memory>
#include <string>

#include "toolkit/backend/Synth.h"

namespace tk {

// The sound font FluidSynth loads when none is named (its setting
// synth.default-soundfont as the FluidSynth the game was built with has it);
// empty when it names none.
std::string FluidSynthDefaultSoundFont();
// A FluidSynth synthesizer at `sampleRate` with `soundFont` loaded, or null
// with the reason, in words for the error log, in `failure`. Takes the time of
// loading the sound font (about 90 ms for the system's General MIDI font).
// FluidSynth's library is loaded while at least one of these exists.
std::unique_ptr<Synth> MakeFluidSynth(const SoundFontImage& soundFont, int sampleRate,
                                      std::string& failure);

}  // namespace tk
