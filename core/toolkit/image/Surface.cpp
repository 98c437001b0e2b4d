// Pixel storage of the window's client area.
#include "toolkit/image/Surface.h"

#include <algorithm>

namespace tk {

Rect Rect::Intersect(const Rect& o) const {
  const int l = std::max(left, o.left);
  const int t = std::max(top, o.top);
  const int r = std::min(Right(), o.Right());
  const int b = std::min(Bottom(), o.Bottom());
  // Rectangles that merely touch share no pixel: spans 0 to 10 and 10 to 20 give l = r = 10, hence
  // the all-zero rectangle.
  if (r <= l || b <= t) return {};
  return {l, t, r - l, b - t};
}

Rect Rect::Union(const Rect& o) const {
  // Without these two checks an empty changed region at (0, 0) would stretch each union to the top
  // left corner.
  if (Empty()) return o;
  if (o.Empty()) return *this;
  const int l = std::min(left, o.left);
  const int t = std::min(top, o.top);
  const int r = std::max(Right(), o.Right());
  const int b = std::max(Bottom(), o.Bottom());
  return {l, t, r - l, b - t};
}

Surface::Surface(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3) {
  // This also marks the whole surface as changed, so the first TakeChanged returns all of it.
  FillRect(Bounds(), fill);
}

void Surface::FillRect(const Rect& r, Color c) {
  const Rect area = r.Intersect(Bounds());
  if (area.Empty()) return;
  for (int y = area.top; y < area.Bottom(); ++y) {
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + area.left) * 3];
    for (int x = 0; x < area.width; ++x, p += 3) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  MarkChanged(area);
}

void Surface::StretchPicture(const std::uint8_t* rgb, int picWidth, int picHeight, const Rect& dest,
                             const Rect& clip) {
  // Clipping limits only which pixels are written. The source position is still reckoned from
  // `dest`, so a partial redraw matches the full picture. A non-empty area also means `dest` has a
  // positive size, so the divisions below can't be by zero.
  const Rect area = dest.Intersect(clip).Intersect(Bounds());
  if (area.Empty() || picWidth <= 0 || picHeight <= 0) return;
  for (int y = area.top; y < area.Bottom(); ++y) {
    // Nearest source row for the centre of this destination row.
    const long long sy =
        (static_cast<long long>(y - dest.top) * 2 + 1) * picHeight / (2LL * dest.height);
    // Two source rows stretched to four give sy = 0, 0, 1, 1; the centre rule keeps sy below
    // picHeight.
    const std::uint8_t* srcRow = rgb + static_cast<std::size_t>(sy) * picWidth * 3;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + area.left) * 3];
    for (int x = area.left; x < area.Right(); ++x, p += 3) {
      const long long sx =
          (static_cast<long long>(x - dest.left) * 2 + 1) * picWidth / (2LL * dest.width);
      const std::uint8_t* s = srcRow + sx * 3;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  }
  MarkChanged(area);
}

}  // namespace tk
