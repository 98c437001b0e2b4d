// The game window's X11 parts that SDL does not offer: its visual on Xwayland,
// the desktop's dots per inch and its input shape.
#include "toolkit/platform/X11Window.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>

#include "toolkit/StartTrace.h"
#include "toolkit/platform/X11Handles.h"

namespace tk {

std::string XwaylandAlphaVisual() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return {};
  // SDL talks X11 inside a Wayland session: its X server is Xwayland.
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return {};
  // SDL's own connection is not to be had before its first window; a second
  // one for the list of visuals costs well under a millisecond.
  StartTraceSpan span("alpha_visual");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  std::string id;
  XVisualInfo info{};
  if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) &&
      info.red_mask == 0xff0000 && info.green_mask == 0x00ff00 && info.blue_mask == 0x0000ff) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(info.visualid));
    id = text;
  }
  XCloseDisplay(display);
  return id;
}

namespace {

// Xft.dpi from the resource database that Xlib read when `display` connected.
double XftDpiOf(Display* display) {
  const char* text = XResourceManagerString(display);
  if (text == nullptr) return 0;
  // Looked up as Xft itself looks it up through XGetDefault, so that "*dpi"
  // and the like count as they do for every other program.
  XrmInitialize();
  const XrmDatabase db = XrmGetStringDatabase(text);
  if (db == nullptr) return 0;
  double dpi = 0;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(db, "Xft.dpi", "Program.Name", &type, &value) && value.addr != nullptr) {
    dpi = std::strtod(value.addr, nullptr);
  }
  XrmDestroyDatabase(db);
  return dpi;
}

}  // namespace

double XftDpi(SDL_Window* window) {
  if (window == nullptr) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const double dpi = XftDpiOf(display);
    XCloseDisplay(display);
    return dpi;
  }
  X11Handles x;
  if (!GetX11Handles(window, x)) return 0;
  // Nothing crosses SDL's connection for it.
  return XftDpiOf(x.display);
}

void MatchInputShape(SDL_Window* window) {
  X11Handles x;
  if (!GetX11Handles(window, x)) return;
  // The server copies the shape itself: nothing crosses the connection but
  // the request.
  XShapeCombineShape(x.display, x.window, ShapeInput, 0, 0, x.window, ShapeBounding, ShapeSet);
  XFlush(x.display);
}

}  // namespace tk
