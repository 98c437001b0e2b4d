// Fuzz target: a tune file read and checked as the music device opens it, up
// to the sample-frame times the device keeps for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "toolkit/music/Midi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tk::MidiTune tune;
  if (!tk::ReadMidi(data, size, tune).ok()) return 0;
  // What the device relies on: messages in playing order within the tune, and
  // the tune's end at or after its last message.
  const tk::TuneFrames frames = tk::FramesOf(tune, 44100);
  for (std::size_t i = 0; i < tune.messages.size(); ++i) {
    const tk::MidiMessage& m = tune.messages[i];
    if (m.timeUs < 0 || m.timeUs > tune.lengthUs) std::abort();
    if (i > 0 && frames.due[i] < frames.due[i - 1]) std::abort();
    if (frames.due[i] > frames.endFrame) std::abort();
    if (m.status == 0xF0 && m.sysexStart + std::size_t{m.sysexLength} > tune.sysex.size()) {
      std::abort();
    }
  }
  return 0;
}
