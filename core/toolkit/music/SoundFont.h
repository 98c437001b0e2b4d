// The check the music device makes of its sound font at open: the file opens
// and its chunk headers hold. The synthesizer loads the font later, on the
// device's loader thread, and FluidSynth only says that it failed; this check
// knows why, and costs no time at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

}  // namespace tk
