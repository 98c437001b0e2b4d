// Program start and end: the application, the last-resort report for an error
// that escapes start-up, and the exit code.
#include "toolkit/Program.h"

#include <cstdio>

#include "toolkit/base/StartTrace.h"
#include "toolkit/platform/sdl/SdlBackend.h"

namespace tk {
namespace {

// Shows an error that ended start-up and discards the half-built program.
int LastResortReport(const std::string& text, std::unique_ptr<Application>& app) {
  std::fprintf(stderr, "Application Error: %s\n", text.c_str());
  if (app) {
    // The toolkit's box, as every error shows it.
    app->ShowMessage("Application Error", text);
  } else {
    ShowSystemMessage("Application Error", text);
  }
  app.reset();
  return 1;
}

}  // namespace

int RunProgram(const std::string& title, const Icon& icon,
               const std::function<void(Application&)>& create) {
  StartTraceMark("main");
  std::unique_ptr<Application> app;
  try {
    app = std::make_unique<Application>(CreateSdlBackend(icon, title), title);
    // Beside the form and the music device, not beside SDL's start, which
    // it would slow down more than it gains.
    app->GetBackend().PrepareText();
    create(*app);
    app->Run();
  } catch (const ProgramEnded& end) {
    app.reset();  // the end-of-program clean-up: the window and its controls go
    return end.exitCode;
  } catch (const Exception& e) {
    return LastResortReport(LastResortText(e, title), app);
  } catch (const std::exception& e) {  // not ours, std::bad_alloc say: reported all the same
    return LastResortReport(LastResortText(e, title), app);
  }
  return 0;
}

}  // namespace tk
