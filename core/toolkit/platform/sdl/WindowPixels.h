// Shows a Surface in an SDL window. Where the video driver gives the window
// pixels of its own (X11) they are written directly, which keeps the window's
// shape. Where it does not (Wayland, with the software framebuffer turned off)
// a renderer draws a texture; there the see-through colour becomes transparent
// pixels, as Wayland windows have no shape. A window that can be drawn neither
// way is an error, never a silent blank window.
//
// On a scaled desktop each client pixel is shown as a block of screen pixels,
// never smoothed. On X11 the window is made larger by the desktop's factor and
// its own pixels are written at that size. On Wayland the window asks for the
// output's density (HighDensityFlag) and the renderer fills its pixels, however
// many the compositor gives it, from the texture of client pixels.
#pragma once

#include <SDL_render.h>
#include <SDL_surface.h>
#include <SDL_video.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

namespace tk {

// Whether the RGB pixel at `p` is of colour `c`.
inline bool IsColour(const std::uint8_t* p, Color c) {
  return Color{p[0], p[1], p[2]} == c;
}

// The flag for SDL_CreateWindow that gives a window the pixels of its output
// where the video driver counts window sizes and mouse positions in the
// desktop's units and scales them itself (Wayland); 0 elsewhere.
Uint32 HighDensityFlag();

class WindowPixels {
 public:
  WindowPixels() = default;
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;
  ~WindowPixels() { Detach(); }

  // Draws into `window`, of `width` × `height` client pixels, from now on;
  // pixels of colour `transparent` become see-through where a renderer draws.
  // Where the window's own pixels are written, each client pixel takes
  // `scale` x `scale` of them, and the window is made that much larger. Throws
  // Exception when the window cannot be drawn.
  void Attach(SDL_Window* window, int width, int height, std::optional<Color> transparent,
              int scale = 1);
  void Detach();

  // Shows `area` of `surface` (of the attached size) in the window.
  void Show(const Surface& surface, const Rect& area);

  // The whole picture for a window about to be shown. X drops what is drawn
  // into a window that is not mapped yet, so the window's own pixels are only
  // made ready here and go out with Reveal, once it is; a renderer's picture
  // goes with the window.
  void Prepare(const Surface& surface);
  void Reveal(const Surface& surface);

 private:
  bool Copy(const Surface& surface, const Rect& area);
  bool CopyScaled(SDL_Surface* windowSurface, const Rect& area);
  void ShowThroughRenderer(const Surface& surface, const Rect& wanted);

  SDL_Window* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  std::optional<Color> transparent_;
  SDL_Surface* source_ = nullptr;
  // Above scale 1: the client pixels in the window's format, each then
  // repeated into the window's own.
  SDL_Surface* converted_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> argb_;
};

}  // namespace tk
