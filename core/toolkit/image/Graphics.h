// Colours and rectangles in client pixels of the game window.
#pragma once

#include <cstdint>

namespace tk {

// A 24-bit RGB colour.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
  constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

constexpr Color clWhite{255, 255, 255};
constexpr Color clBlack{0, 0, 0};
constexpr Color clRed{255, 0, 0};
constexpr Color clBlue{0, 0, 255};
constexpr Color clFuchsia{255, 0, 255};
constexpr Color clSkyBlue{166, 202, 240};
// The system's window-text colour and the faces of buttons.
constexpr Color clWindowText{0, 0, 0};
constexpr Color clBtnFace{212, 208, 200};
constexpr Color clBtnHighlight{255, 255, 255};
constexpr Color clBtnLight{232, 230, 226};
constexpr Color clBtnShadow{128, 128, 128};
constexpr Color clBtnDarkShadow{64, 64, 64};
constexpr Color clGrayText{128, 128, 128};

// A rectangle: left, top, width, height. Covers x in [left, left + width).
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  constexpr int Right() const { return left + width; }
  constexpr int Bottom() const { return top + height; }
  constexpr bool Empty() const { return width <= 0 || height <= 0; }
  constexpr bool Contains(int x, int y) const {
    return x >= left && y >= top && x < Right() && y < Bottom();
  }
  constexpr bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
  Rect Intersect(const Rect& o) const;
  // The smallest rectangle holding both; an empty side is ignored.
  Rect Union(const Rect& o) const;
};

}  // namespace tk
