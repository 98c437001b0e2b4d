// Program start and end: the application, the last-resort report for an error
// that escapes start-up, and the exit code.
#include <SDL.h>

#include <cstdio>

#include "toolkit/Application.h"
#include "toolkit/Fonts.h"
#include "toolkit/StartTrace.h"
#include "toolkit/platform/SdlBackend.h"

namespace tk {
namespace {

// Shows an error that ended start-up and discards the half-built program.
int LastResortReport(const std::string& text, std::unique_ptr<Application>& app) {
  std::fprintf(stderr, "Application Error: %s\n", text.c_str());
  if (app) {
    // The backend's box, or the toolkit's own where the system has none.
    app->GetBackend().ShowMessage("Application Error", text);
  } else {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Application Error", text.c_str(), nullptr);
  }
  app.reset();
  return 1;
}

}  // namespace

int RunProgram(const std::string& title, const Icon& icon,
               const std::function<void(Application&)>& create) {
  StartTraceMark("main");
  std::unique_ptr<Application> app;
  // The name the sound mixer shows for the music: every audio driver reads
  // it (PulseAudio's would find it alone, PipeWire's would say "SDL
  // Application"). SDL_APP_NAME in the environment still comes first.
  SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
  try {
    app = std::make_unique<Application>(CreateSdlBackend(icon), title);
    // Beside the form and the music device, not beside SDL's start, which
    // it would slow down more than it gains.
    PrepareFonts();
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
