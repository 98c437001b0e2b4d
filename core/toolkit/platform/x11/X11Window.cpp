// The game window's X11 parts that SDL does not offer: its visual on Xwayland,
// the desktop's dots per inch and its input shape.
#include "toolkit/platform/x11/X11Window.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/base/StartTrace.h"
#include "toolkit/platform/x11/X11Handles.h"

namespace tk {

namespace {

// The id of a 32-bit visual with alpha of `display`'s screen, as
// SDL_HINT_VIDEO_X11_WINDOW_VISUALID takes it; empty when it has none.
std::string AlphaVisual(Display* display) {
  XVisualInfo info{};
  if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) ||
      info.red_mask != 0xff0000 || info.green_mask != 0x00ff00 || info.blue_mask != 0x0000ff) {
    return {};
  }
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(info.visualid));
  return text;
}

}  // namespace

std::string XwaylandAlphaVisual(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return {};
  if (window != nullptr) {
    // Xwayland 23.1 and later say so with their XWAYLAND extension.
    X11Handles x;
    int opcode = 0, event = 0, error = 0;
    if (!GetX11Handles(window, x) ||
        !XQueryExtension(x.display, "XWAYLAND", &opcode, &event, &error)) {
      return {};
    }
    return AlphaVisual(x.display);
  }
  // SDL talks X11 inside a Wayland session: its X server is Xwayland.
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return {};
  // SDL's own connection is not to be had before its first window; a second
  // one for the list of visuals costs well under a millisecond.
  StartTraceSpan span("alpha_visual");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  std::string id = AlphaVisual(display);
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

bool HasX11BoundingShape(SDL_Window* window) {
  X11Handles x;
  if (!GetX11Handles(window, x)) return true;
  Bool bounding = False, clip = False;
  int bx, by, cx, cy;
  unsigned int bw, bh, cw, ch;
  if (!XShapeQueryExtents(x.display, x.window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw,
                          &ch)) {
    return true;
  }
  return bounding;
}

void SetX11BoundingShape(SDL_Window* window, const std::uint8_t* mask, int pitch, int width,
                         int height) {
  X11Handles x;
  if (!GetX11Handles(window, x) || width <= 0 || height <= 0) return;
  // An X bitmap: rows of whole bytes, the first pixel in the lowest bit, 1
  // where the window is.
  const int rowBytes = (width + 7) / 8;
  std::vector<char> bits(static_cast<std::size_t>(rowBytes) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = mask + static_cast<std::ptrdiff_t>(y) * pitch;
    char* out = bits.data() + static_cast<std::ptrdiff_t>(y) * rowBytes;
    for (int px = 0; px < width; ++px) {
      if (!in[px]) out[px >> 3] = static_cast<char>(out[px >> 3] | (1 << (px & 7)));
    }
  }
  const Pixmap pixmap =
      XCreateBitmapFromData(x.display, x.window, bits.data(), static_cast<unsigned>(width),
                            static_cast<unsigned>(height));
  if (pixmap == 0) return;
  XShapeCombineMask(x.display, x.window, ShapeBounding, 0, 0, pixmap, ShapeSet);
  XFreePixmap(x.display, pixmap);
  XFlush(x.display);
}

}  // namespace tk
