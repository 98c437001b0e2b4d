// The one bounded file reader of the toolkit.
#include "toolkit/base/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tk {

FileRead ReadBoundedFile(const std::string& name, std::size_t maxBytes) {
  FileRead out;
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  // O_NOCTTY: a terminal device in the file's place never becomes ours.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    out.error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    out.refusal = FileRead::Refusal::NotRegular;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    out.refusal = FileRead::Refusal::TooLarge;
  }
  if (!out.ok()) return out;

  out.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.bytes.size()) {
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = errno;
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;  // the file shrank while we read it; the decoder will tell
    got += static_cast<std::size_t>(n);
  }
  out.bytes.resize(got);
  return out;
}

}  // namespace tk
