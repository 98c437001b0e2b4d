// Reading and checking the tune's file for the music device.
#include "toolkit/music/TuneFile.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/base/Errors.h"
#include "toolkit/base/FileReader.h"

namespace tk {
namespace {

// No background tune comes near this; a larger file is refused rather than read whole.
constexpr std::size_t kMaxTuneBytes = 16u << 20;

// The whole tune file, or EMCIDeviceError with the system's reason.
std::vector<std::uint8_t> ReadTuneFile(const std::string& name) {
  FileRead file = ReadBoundedFile(name, kMaxTuneBytes);
  if (file.error != 0) {
    throw EMCIDeviceError("Cannot open file " + Quoted(FullPath(name)) + ". " +
                          std::strerror(file.error));
  }
  switch (file.refusal) {
    case FileRead::Refusal::None:
      break;
    case FileRead::Refusal::NotRegular:
      throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is not a regular file");
    case FileRead::Refusal::TooLarge:
      throw EMCIDeviceError("File " + Quoted(FullPath(name)) + " is too large for a MIDI tune");
  }
  return std::move(file.bytes);
}

}  // namespace

MidiTune ReadTune(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadTuneFile(name);
  MidiTune tune;
  const MidiCheck check = ReadMidi(bytes.data(), bytes.size(), tune);
  const std::string path = Quoted(FullPath(name));
  switch (check.fault) {
    case MidiFault::None:
      return tune;
    case MidiFault::NotMidi:
      throw EMCIDeviceError("File " + path + " is not a MIDI file");
    case MidiFault::Truncated:
      throw EMCIDeviceError("MIDI file " + path + " is cut short: " + check.detail);
    case MidiFault::TooCostly:
      throw EMCIDeviceError("MIDI file " + path + " is too heavy to play: " + check.detail);
    case MidiFault::Malformed:
      break;
  }
  throw EMCIDeviceError("MIDI file " + path + " is damaged: " + check.detail);
}

}  // namespace tk
