// Windows of ours that another X client destroyed (`xdotool windowclose`,
// a session manager tidying up). Xlib's default answer to a request on a
// window that is gone is to print an error and end the program with exit
// code 1; a destroyed game window is instead a request to end the game, and a
// destroyed message box one to close it. Xlib's headers stay in the .cpp.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

namespace tk {

// Puts our handler of X errors in place, before SDL's video starts: SDL's
// handler passes errors on to the one it found, and puts that one back on its
// way out, when it closes its connections and the last answers arrive. Every
// error that is not about a watched window goes on to Xlib's handler.
void InstallX11ErrorFilter();

// Watches `window` from now on: errors about it that only mean it is gone are
// dropped, and X11WindowDestroyed tells. Nothing where the window is not an X
// window.
void WatchX11Window(SDL_Window* window);

// Whether `window`, being watched, was destroyed by someone else: `event` says
// so (SDL's window-manager events must be on, SDL_SYSWMEVENT), or a request on
// it failed because it is gone.
bool X11WindowDestroyed(SDL_Window* window, const SDL_Event* event = nullptr);

}  // namespace tk
