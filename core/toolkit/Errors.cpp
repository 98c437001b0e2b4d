// Error classes and the texts the application shows for them.
#include "toolkit/Errors.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tk {

// The stored address is where this constructor returns to; LastResortText prints the exception's
// address in hexadecimal.
Exception::Exception(std::string message, const char* className)
    : message_(std::move(message)), className_(className), address_(__builtin_return_address(0)) {}

EFOpenError EFOpenError::ForFile(const std::string& name, int err) {
  return EFOpenError("Cannot open file \"" + FullPath(name) + "\". " + std::strerror(err));
}

std::string ErrorBoxText(const std::string& message) {
  // Letters, digits and UTF-8 bytes sort above '.', so "Disk full" gains a full stop, while a text
  // ending in '.' or '!' stays as it is. The unsigned cast keeps bytes from 0x80 up from comparing
  // as negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string LastResortText(const Exception& e, const std::string& module) {
  char address[32];
  std::snprintf(address, sizeof address, "%016" PRIXPTR,
                reinterpret_cast<std::uintptr_t>(e.Address()));
  return std::string("Exception ") + e.ClassName() + " in module " + module + " at " + address +
         ".\n" + ErrorBoxText(e.Message());
}

std::string FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::vector<char> buf(4096);
  // ERANGE means the path did not fit, so the buffer doubles from 4096 bytes; any other error, or
  // a buffer already above 1 MiB, returns the name unchanged.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return name;
    buf.resize(buf.size() * 2);
  }
  std::string dir(buf.data());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

}  // namespace tk
