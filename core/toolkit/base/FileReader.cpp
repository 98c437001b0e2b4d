// The one bounded file reader of the toolkit, and the files it opens.
#include "toolkit/base/FileReader.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tk {

// Looks a name up before opening it, then reads through a stdio handle that the destructor closes.
// Failures are kept as errno values in the object, and ReadBoundedFile checks them both after
// opening and after reading. Its size cap is tested between the two, before the buffer is
// allocated.
RegularFile::RegularFile(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(name, ec);
  if (ec) {
    error_ = ec.value();
  } else if (fs::is_directory(status)) {
    error_ = EISDIR;
  } else if (!fs::is_regular_file(status)) {
    notRegular_ = true;
  } else if (size_ = fs::file_size(name, ec); ec) {
    error_ = ec.value();
  } else {
    errno = 0;
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) error_ = errno != 0 ? errno : EIO;
  }
}

RegularFile::~RegularFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::size_t RegularFile::ReadAt(std::uint64_t pos, unsigned char* out, std::size_t n) {
  if (file_ == nullptr) return 0;
  // Cleared first, with EIO as the fallback, so that a failure never records a stale errno or 0,
  // which would read as success.
  errno = 0;
  if (std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return 0;
  }
  const std::size_t got = std::fread(out, 1, n, file_);
  if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  return got;
}

FileRead ReadBoundedFile(const std::string& name, std::size_t maxBytes) {
  FileRead out;
  RegularFile file(name);
  if (file.Error() != 0) {
    out.error = file.Error();
  } else if (file.NotRegular()) {
    out.refusal = FileRead::Refusal::NotRegular;
  } else if (file.Size() > maxBytes) {
    out.refusal = FileRead::Refusal::TooLarge;
  }
  if (!out.ok()) return out;

  // The cap check above makes this narrowing lossless; a file of exactly `maxBytes` still passes.
  out.bytes.resize(static_cast<std::size_t>(file.Size()));
  // A file that shrank while it was read ends early; the decoder will tell.
  const std::size_t got = file.ReadAt(0, out.bytes.data(), out.bytes.size());
  if (file.Error() != 0) {
    out.error = file.Error();
    // Drops a partial read, so bytes never accompany an error.
    out.bytes.clear();
  } else {
    // Cuts the unread tail: 600 bytes got of 1000 expected leaves 600, not 400 trailing zeros.
    out.bytes.resize(got);
  }
  return out;
}

}  // namespace tk
