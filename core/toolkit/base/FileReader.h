// Reading a whole file that the games load by name: a picture or the tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tk {

// What ReadBoundedFile found. Exactly one of `error`, `refusal` or the bytes
// tells the outcome.
struct FileRead {
  enum class Refusal {
    None,
    NotRegular,  // a pipe, a device, a socket: nothing a game can load
    TooLarge,    // over the caller's cap, refused before a byte is read
  };
  std::vector<std::uint8_t> bytes;
  int error = 0;  // the errno value when the file could not be opened or read
  Refusal refusal = Refusal::None;

  bool ok() const { return error == 0 && refusal == Refusal::None; }
};

// Reads the file `name` (relative to the working directory) whole. Accepts
// regular files only, known as such before the file is opened, so a named
// pipe in its place cannot hang the game (a folder gives EISDIR), and refuses
// one larger than `maxBytes` before reading it.
FileRead ReadBoundedFile(const std::string& name, std::size_t maxBytes);

}  // namespace tk
