// The toolkit's own message box on the screen, for where the system's box
// cannot be shown (an X server without core fonts, a desktop without a dialog
// helper). Its picture is MessageBoxPicture; this is its window and its event
// loop.
#pragma once

#include <SDL_video.h>

#include <functional>
#include <string>

#include "toolkit/backend/Backend.h"
#include "toolkit/platform/sdl/SdlAudio.h"

namespace tk {

// A small modal window with the message and an OK button, closed by Enter,
// Space, Esc, the button or the window's close box; returns once it is
// closed. Events of the game window `parent` (may be null) wait meanwhile,
// except that `redrawParent` runs when it is uncovered, and `audio` goes on
// watching the sound output. The box is drawn at the desktop's `scale`, as
// the game window is (see WindowPixels). A request to end the program (SDL's
// quit event: SIGTERM, SIGINT, SIGHUP; the game window's close request or its
// destruction) closes the box at once and is returned.
BoxClosedBy ShowOwnMessageBox(const std::string& title, const std::string& text,
                              SDL_Window* parent, const std::function<void()>& redrawParent,
                              AudioWatch& audio, int scale = 1);

}  // namespace tk
