// Shows a Surface in an SDL window. Where the video driver gives the window
// pixels of its own (X11) they are written directly, which keeps the window's
// shape. Where it does not (Wayland, with the software framebuffer turned off)
// a renderer draws a texture; there the see-through colour becomes transparent
// pixels, as Wayland windows have no shape. A window that can be drawn neither
// way is an error, never a silent blank window.
#pragma once

#include <SDL_render.h>
#include <SDL_surface.h>
#include <SDL_video.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/Graphics.h"
#include "toolkit/Surface.h"

namespace tk {

// Whether the RGB pixel at `p` is of colour `c`.
inline bool IsColour(const std::uint8_t* p, Color c) { return Color{p[0], p[1], p[2]} == c; }

class WindowPixels {
 public:
  WindowPixels() = default;
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;
  ~WindowPixels() { Detach(); }

  // Draws into `window`, of `width` × `height` pixels, from now on; pixels of
  // colour `transparent` become see-through where a renderer draws. Throws
  // Exception when the window cannot be drawn.
  void Attach(SDL_Window* window, int width, int height, std::optional<Color> transparent);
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
  void ShowThroughRenderer(const Surface& surface, const Rect& wanted);

  SDL_Window* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::optional<Color> transparent_;
  SDL_Surface* source_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> argb_;
};

}  // namespace tk
