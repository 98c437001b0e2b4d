// Error classes and the texts the application shows for them.
#include "toolkit/base/Errors.h"

#include <cxxabi.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <typeinfo>

namespace tk {

// Builds the toolkit's error objects and the texts shown or logged for them. Both LastResortText
// overloads feed LastResort, which like ErrorLogText runs the message through ErrorBoxText, so
// report and log punctuate as the box does. The constructor records the return address of its own
// call for the report, and keeps only the pointer `className`, so that string must outlive the
// error.
Exception::Exception(std::string message, const char* className)
    : message_(std::move(message)), className_(className), address_(__builtin_return_address(0)) {}

EFOpenError EFOpenError::ForFile(const std::string& name, int err) {
  return EFOpenError("Cannot open file " + Quoted(FullPath(name)) + ". " + std::strerror(err));
}

std::string ErrorBoxText(const std::string& message) {
  // The cast keeps bytes above 127, as in UTF-8 text, from comparing as negative and missing their
  // full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

namespace {

std::string LastResort(const std::string& className, const void* where, const std::string& module,
                       const std::string& message) {
  char address[32];
  // Sixteen upper-case hex digits, zero-padded; a null `where` gives sixteen zeros.
  std::snprintf(address, sizeof address, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(where));
  return "Exception " + className + " in module " + module + " at " + address + ".\n" +
         ErrorBoxText(message);
}

}  // namespace

std::string LastResortText(const Exception& e, const std::string& module) {
  return LastResort(e.ClassName(), e.Address(), module, e.Message());
}

std::string LastResortText(const std::exception& e, const std::string& module) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  // Copied into a string before the buffer is freed; when demangling fails, the raw type name
  // stands in.
  const std::string className = status == 0 && demangled ? demangled : typeid(e).name();
  std::free(demangled);
  return LastResort(className, nullptr, module, e.what());
}

std::string ErrorLogText(const std::string& title, const Exception& e) {
  std::string line = title + ": " + ErrorBoxText(e.Message());
  if (!e.File().empty()) line += " (file \"" + e.File() + "\")";
  return line;
}

std::string FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  // With no working directory to join, the name goes back as it came, still relative.
  if (ec || dir.empty()) return name;
  if (dir.back() != '/') dir += '/';
  return dir + name;
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace tk
