// The synthesizer the music device plays through, as the device sees it: MIDI
// messages in, stereo samples out. The backend makes it: FluidSynth with a
// General MIDI sound font in the games (platform/fluidsynth/), a synthesizer of
// known waveforms in the headless backend.
#pragma once

#include <cstdint>
#include <string>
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

// A sound font as the synthesizer loads it: the file at `path` as it is, or,
// when `pieces` are given, a font laid out from them one after another, each
// either a run of the file's bytes or bytes of its own. The music device gives
// the synthesizer a font cut down to the instruments its tune plays, which
// costs a fraction of the memory of the whole font.
struct SoundFontImage {
  struct Piece {
    std::uint64_t from = 0;    // a run of the file: where it starts
    std::uint64_t length = 0;  // and its length; 0 for `bytes`
    std::string bytes;         // bytes of its own, when the run is empty
    std::uint64_t Size() const { return bytes.empty() ? length : bytes.size(); }
  };
  std::string path;
  std::vector<Piece> pieces;  // empty: the file as it is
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
