// The game window's shape: where its pixels are of the see-through colour the
// window has a hole, and the desktop shows (the banners' letters). Made from
// the form's pixels, at the desktop's scale, and given to SDL's shaped
// window.
#pragma once

#include <SDL_surface.h>
#include <SDL_video.h>

#include <cstdint>
#include <vector>

#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

namespace tk {

class WindowShape {
 public:
  WindowShape() = default;
  WindowShape(const WindowShape&) = delete;
  WindowShape& operator=(const WindowShape&) = delete;
  ~WindowShape();

  // Whether `surface` has a pixel of colour `transparent`: a window without
  // one needs no shape yet, as a shaped window is a plain rectangle until it
  // is given one.
  static bool HasHoles(const Surface& surface, Color transparent);

  // Gives `window` the holes of `surface`'s pixels of colour `transparent`,
  // each client pixel `scale` x `scale` screen pixels. On X11 both the
  // window's bounding and input shapes have the holes, whichever of them SDL
  // cuts itself.
  void Update(SDL_Window* window, const Surface& surface, Color transparent, int scale);

 private:
  SDL_Surface* shape_ = nullptr;
  std::vector<std::uint8_t> clientShape_;  // above scale 1: the shape in client pixels
  bool hadShape_ = false;                  // SDL_SetWindowShape has been called
  // Whether SDL cuts the X bounding shape itself (SDL2) or leaves that to us
  // (SDL3, see HasX11BoundingShape); -1 until the first shape is set.
  int sdlCutsBounds_ = -1;
};

}  // namespace tk
