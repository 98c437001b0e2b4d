// What the window needs of X11 itself, beyond SDL's shaped windows: a visual
// with alpha on Xwayland, the desktop's dots per inch, and an input shape with
// the holes of the bounding one. Xlib's headers stay in X11Window.cpp; their
// macros (None, Bool, Status) would otherwise reach the backend.
#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <string>

namespace tk {

// On Xwayland, the id of a 32-bit visual with alpha for the game window, in
// the form SDL_HINT_VIDEO_X11_WINDOW_VISUALID takes ("0x51"); empty on other
// X servers and other video drivers. Call after SDL's video start. Without
// `window`, before there is one, Xwayland is known by the session's
// WAYLAND_DISPLAY, and the visuals are asked over a connection of their own.
// With `window`, over SDL's connection of that window, the X server tells by
// its XWAYLAND extension (Xwayland 23.1 and later), whatever the environment
// says: a game started from outside the Wayland session lacks the variable.
//
// A Wayland compositor takes an X window without alpha as opaque over its
// whole rectangle, whatever its shape. KWin 5.27 then never draws the
// desktop behind the shape's holes: they keep whatever the screen showed
// there before (the arena that the banner covered). A window with alpha is
// composited like any window one can see through, and its shape is honoured.
std::string XwaylandAlphaVisual(SDL_Window* window = nullptr);

// The desktop's dots per inch as the X desktop sets them for its programs:
// the Xft.dpi resource of the X server's resource database, which the desktop
// toolkits read to scale themselves. Read from what Xlib fetched when SDL
// opened its connection, which `window` leads to; with no window, over a
// connection of its own, which costs a round trip to the server. 0 when it is
// not set or not a number, or where the window is not an X window.
double XftDpi(SDL_Window* window);

// Gives the window's X input shape the holes of its bounding shape: a click on
// a see-through letter belongs to the window behind it. X servers already cut
// a window's input by its bounding shape; the input shape now says so too, to
// whoever reads it (a window manager copying it to its frame). Nothing where
// the window is not an X window.
void MatchInputShape(SDL_Window* window);

// Whether the window's X bounding shape is cut (asks the X server). SDL2's
// shaped windows cut it; SDL3's (under sdl2-compat) set only the input shape
// and leave the see-through to a compositor, which the desktop may not run.
// True where the window is not an X window: there is nothing to cut.
bool HasX11BoundingShape(SDL_Window* window);

// Cuts the window's X bounding shape from `mask`, `width` x `height` bytes
// `pitch` apart, nonzero where the window is see-through. Nothing where the
// window is not an X window.
void SetX11BoundingShape(SDL_Window* window, const std::uint8_t* mask, int pitch, int width,
                         int height);

}  // namespace tk
