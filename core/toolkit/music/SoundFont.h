// The music device's sound font: the check it makes at open, that the file
// opens and its chunk headers hold, and the font cut down to the instruments
// the tune plays, which the synthesizer loads. The synthesizer loads the font
// later, on the device's loader thread, and FluidSynth only says that it
// failed; the check knows why, and costs no time at start-up.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/backend/Synth.h"

namespace tk {

// Reads `n` bytes from byte `pos` of a file into `out`; false when they
// cannot all be read.
using ReadAt = std::function<bool(std::uint64_t pos, unsigned char* out, std::size_t n)>;

// Why a file of `size` bytes, read through `readAt`, cannot be a SoundFont 2
// file, in words for an error message; empty when it can. Only the chunk
// headers are read: the RIFF form, its INFO, sdta and pdta lists, and the
// preset tables, each with whole records and inside the file. This is what
// FluidSynth needs before it reads a sample.
std::string SoundFontFault(const ReadAt& readAt, std::uint64_t size);

// The sound font to load: `named`, or `fallback` (the synthesizer's default,
// Backend::DefaultSoundFont) when none is named, checked by SoundFontFault.
// Throws EMCIDeviceError with the system's reason when it cannot be opened,
// or with the fault.
std::string CheckedSoundFont(const std::string& named, const std::string& fallback);

// What a tune can ask a synthesizer to sound: the program numbers it can
// select on any channel, those its program changes name and program 0, where
// every channel starts; and the keys it plays with each, whichever the bank
// and the channel. Program 0 holds every key of the tune, for a channel whose
// program the font lacks plays program 0.
struct TuneSounds {
  std::bitset<128> programs;
  std::array<std::bitset<128>, 128> keys;
};
TuneSounds SoundsOf(const std::vector<MidiMessage>& messages);

// The SoundFont 2 file `path` cut down to what the tune sounds: the presets
// of its programs, in every bank, with the zones that answer to the keys it
// plays with them, and the instruments and samples those play. A synthesizer
// picks its presets by bank and program, and falls back to bank 0 (or the
// percussion bank's program 0) and then to program 0; each of those presets
// is kept, and a note picks its zones by its key, so the tune sounds exactly
// as with the whole font. The whole file (no pieces) when it cannot be cut
// down: it cannot be read, its tables do not hold, or its samples are not
// plain 16-bit ones (compressed, 24-bit or in ROM).
SoundFontImage InstrumentsOnly(const std::string& path, const TuneSounds& sounds);
// The same for a font of `size` bytes read through `readAt`: the pieces of the
// cut font, runs of the font's bytes among them; none when it cannot be cut.
std::vector<SoundFontImage::Piece> CutFont(const ReadAt& readAt, std::uint64_t size,
                                           const TuneSounds& sounds);

}  // namespace tk
