// The one bounded file reader of the toolkit.
#include "toolkit/base/FileReader.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tk {

FileRead ReadBoundedFile(const std::string& name, std::size_t maxBytes) {
  namespace fs = std::filesystem;
  FileRead out;
  // What the name is, asked before it is opened: a pipe is never opened, as
  // opening one for reading waits for a writer, nor a terminal device.
  std::error_code ec;
  const fs::file_status status = fs::status(name, ec);
  if (ec) {
    out.error = ec.value();
    return out;
  }
  if (fs::is_directory(status)) {
    out.error = EISDIR;
    return out;
  }
  if (!fs::is_regular_file(status)) {
    out.refusal = FileRead::Refusal::NotRegular;
    return out;
  }
  const std::uintmax_t size = fs::file_size(name, ec);
  if (ec) {
    out.error = ec.value();
    return out;
  }
  if (size > maxBytes) {
    out.refusal = FileRead::Refusal::TooLarge;
    return out;
  }

  errno = 0;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    out.error = errno != 0 ? errno : EIO;
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(size));
  // A file that shrank while it was read ends early; the decoder will tell.
  const std::size_t got = std::fread(out.bytes.data(), 1, out.bytes.size(), file);
  if (std::ferror(file)) {
    out.error = errno != 0 ? errno : EIO;
    out.bytes.clear();
  } else {
    out.bytes.resize(got);
  }
  std::fclose(file);
  return out;
}

}  // namespace tk
