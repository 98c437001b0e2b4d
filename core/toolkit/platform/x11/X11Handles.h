// SDL's X11 connection and window id behind an SDL window, for the platform's
// Xlib code. Includes Xlib's headers (through SDL_syswm.h): only for .cpp
// files, never for a header the backend includes.
#pragma once

#include <SDL_syswm.h>

namespace tk {

struct X11Handles {
  Display* display = nullptr;
  Window window = 0;
};

// The X11 display and window of `window`; false where there is none (no
// window, or not an X window: Wayland).
inline bool GetX11Handles(SDL_Window* window, X11Handles& out) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  out = {wm.info.x11.display, wm.info.x11.window};
  return true;
}

}  // namespace tk
