// Reading the files that the games load by name: a picture or the tune
// whole, the sound font's headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tk {

// A file opened by name (relative to the working directory) for reading, only
// when it is a regular file. What the name is comes first, so a named pipe in
// its place is never opened, as opening one for reading waits for a writer,
// nor a terminal device.
class RegularFile {
 public:
  explicit RegularFile(const std::string& name);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // The errno value when the name cannot be looked up, opened or read (EISDIR
  // for a folder); 0 while all is well.
  int Error() const { return error_; }
  // A pipe, a device, a socket: nothing a game can load. Never opened.
  bool NotRegular() const { return notRegular_; }
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Reads up to `n` bytes from byte `pos` into `out`, and returns how many it
  // read: fewer at the end of the file, and fewer with Error() set when it
  // cannot be read.
  std::size_t ReadAt(std::uint64_t pos, unsigned char* out, std::size_t n);

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
  bool notRegular_ = false;
  std::uint64_t size_ = 0;
};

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
// regular files only (RegularFile), so a named pipe in its place cannot hang
// the game (a folder gives EISDIR), and refuses one larger than `maxBytes`
// before reading it.
FileRead ReadBoundedFile(const std::string& name, std::size_t maxBytes);

}  // namespace tk
