// The window's client area as 24-bit RGB pixels in memory: the one place where
// everything the player sees, worm trails included, exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/image/Graphics.h"

namespace tk {

class Surface {
 public:
  Surface(int width, int height, Color fill = clBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // The colour shown at (x, y), or nothing outside the surface.
  std::optional<Color> ReadPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    return Color{p[0], p[1], p[2]};
  }

  // Sets one pixel; a point outside the surface is left alone.
  void WritePixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    MarkChanged(x, y);
  }

  // Fills the part of `r` that lies on the surface.
  void FillRect(const Rect& r, Color c);

  // Copies an RGB24 picture stretched to `dest` (nearest neighbour), drawing only
  // the part inside `clip`.
  void StretchPicture(const std::uint8_t* rgb, int picWidth, int picHeight, const Rect& dest,
                      const Rect& clip);

  // Raw rows, 3 bytes a pixel, no padding.
  const std::uint8_t* Data() const { return pixels_.data(); }
  std::uint8_t* Data() { return pixels_.data(); }
  int Pitch() const { return width_ * 3; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  // The region changed since the last TakeChanged(): what must be shown again.
  void MarkChanged(const Rect& r) { changed_ = changed_.Union(r.Intersect(Bounds())); }
  Rect TakeChanged() {
    Rect r = changed_;
    changed_ = {};
    return r;
  }

 private:
  void MarkChanged(int x, int y) {
    if (changed_.Empty()) {
      changed_ = {x, y, 1, 1};
    } else if (!changed_.Contains(x, y)) {
      changed_ = changed_.Union({x, y, 1, 1});
    }
  }

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  Rect changed_;
};

}  // namespace tk
