// The toolkit's errors. Game code raises none of its own; these come from
// loading pictures and opening the music device, and the application reports
// them in an error box (in a handler) or in the last-resort report (while the
// main window is being created).
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tk {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, const char* className = "Exception");
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // The class name shown in the last-resort report, e.g. "EMCIDeviceError".
  const char* ClassName() const { return className_; }
  // Where the error was raised, for the last-resort report.
  const void* Address() const { return address_; }
  // The full path of the file the error is about, when its message does not
  // name it: written to the error log beside the message.
  const std::string& File() const { return file_; }
  void SetFile(std::string fullPath) { file_ = std::move(fullPath); }

 private:
  std::string message_;
  const char* className_;
  const void* address_;
  std::string file_;
};

// A file could not be opened: "Cannot open file "<full path>". <system error text>".
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(std::string message) : Exception(std::move(message), "EFOpenError") {}
  // Builds the message for `name` (relative to the working directory) and errno value `err`.
  static EFOpenError ForFile(const std::string& name, int err);
};

// A file is not a picture the toolkit can read.
class EInvalidGraphic : public Exception {
 public:
  explicit EInvalidGraphic(std::string message = "Bitmap image is not valid")
      : Exception(std::move(message), "EInvalidGraphic") {}
};

// The music device failed.
class EMCIDeviceError : public Exception {
 public:
  explicit EMCIDeviceError(std::string message)
      : Exception(std::move(message), "EMCIDeviceError") {}
};

// Thrown by Application::Terminate to end the program from inside any handler.
// Deliberately not an Exception: no handler wrapper catches it.
struct ProgramEnded {
  int exitCode = 0;
};

// The text of an error box: the message, plus a full stop when its last
// character sorts after '.' (a letter or a digit does; '!' or ')' do not).
std::string ErrorBoxText(const std::string& message);

// The last-resort report: "Exception <class> in module <module> at <address>."
// then a new line and the message with the full-stop rule.
std::string LastResortText(const Exception& e, const std::string& module);
// The same for an error that is not the toolkit's (std::bad_alloc and the
// like): its type stands for the class and no address is known.
std::string LastResortText(const std::exception& e, const std::string& module);

// The line the error log gets for an error shown in a box: the box's text,
// then the file it is about when the text does not name it.
std::string ErrorLogText(const std::string& title, const Exception& e);

// The working directory joined with `name`, as shown in file errors.
std::string FullPath(const std::string& name);
// A file's name or path in double quotes, as error texts show it.
std::string Quoted(const std::string& path);

}  // namespace tk
