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

// Has SDL pass the X events on (SDL_SYSWMEVENT), for X11WindowDestroyed.
// Between SDL's video start and the first window: sdl2-compat hooks into
// SDL3's X events only if asked before a window exists.
void HearX11Events();

// Watches `window` from now on: errors about it that only mean it is gone are
// dropped, and X11WindowDestroyed tells. Nothing where the window is not an X
// window.
void WatchX11Window(SDL_Window* window);

// Whether `window`, being watched, was destroyed by someone else: `event` says
// so (SDL's window-manager events must be on, SDL_SYSWMEVENT), or a request on
// it failed because it is gone.
bool X11WindowDestroyed(SDL_Window* window, const SDL_Event* event = nullptr);

// SDL_DestroyWindow, but for a window that someone else destroyed (asked of
// the X server, so that a destruction not yet heard of counts too): SDL3
// waits for the unmapping of a window it takes down, which never comes for a
// window that is gone. SDL keeps its record of such a window.
void DestroySdlWindow(SDL_Window* window);

// SDL_Quit, but where a window of ours was destroyed by someone else only the
// audio stops: SDL's video would take that window down, and wait as above.
// For the end of the program.
void QuitSdl();

}  // namespace tk
