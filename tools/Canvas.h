// An RGB picture in memory with the few drawing operations the generator needs.
// Everything is integer arithmetic or plain double +, -, *, / and comparisons,
// so the output is the same on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
// The window's see-through colour: never used in a picture.
constexpr Rgb kFuchsia{255, 0, 255};

// `t` from 0 (all `a`) to 255 (all `b`).
Rgb Mix(Rgb a, Rgb b, int t);
// Lighter (amount > 0) or darker (amount < 0), amount in -255..255.
Rgb Shade(Rgb c, int amount);
// A well-mixed 32-bit hash of a point and a seed, for textures and scattering.
std::uint32_t Hash(int x, int y, std::uint32_t seed);

// An 8-bit coverage mask, such as rendered text.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;  // row after row, 0 = empty, 255 = covered
  std::uint8_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return alpha[static_cast<std::size_t>(y) * width + x];
  }
};

// A shape as a test of a point in pixel coordinates (pixel (x, y) covers
// [x, x + 1) x [y, y + 1)).
using Shape = std::function<bool(double x, double y)>;
// The colour to paint at a pixel.
using Paint = std::function<Rgb(int x, int y)>;

Shape Circle(double cx, double cy, double r);
Shape Ellipse(double cx, double cy, double rx, double ry);
Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
// A thick line with round ends: every point within `r` of the segment.
Shape Capsule(double ax, double ay, double bx, double by, double r);
// A polygon by the even-odd rule, points as x0, y0, x1, y1, ...
Shape Polygon(std::vector<double> xy);
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
// The shape moved by (dx, dy).
Shape Shifted(Shape s, double dx, double dy);

Paint Solid(Rgb c);
// Top-to-bottom gradient between rows y0 and y1.
Paint VerticalGradient(int y0, Rgb top, int y1, Rgb bottom);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb Get(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Rgb c) {
    if (Inside(x, y)) pixels_[Index(x, y)] = c;
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Lays `c` over the pixel with opacity `alpha` (0..255).
  void Blend(int x, int y, Rgb c, int alpha);
  void FillRect(int x, int y, int w, int h, const Paint& paint);
  // Paints the shape within the box [x0, x1) x [y0, y1), edges smoothed by 4 x 4
  // samples a pixel; `opacity` scales the whole shape.
  void Fill(int x0, int y0, int x1, int y1, const Shape& shape, const Paint& paint,
            int opacity = 255);
  // Paints through a coverage mask placed with its top left at (x, y).
  void DrawMask(const Mask& mask, int x, int y, const Paint& paint, int opacity = 255);
  // Makes the right half the mirror image of the left: column x becomes column
  // width - 1 - x.
  void MirrorLeftToRight();
  // Moves every exact `from` pixel to `to`.
  void Replace(Rgb from, Rgb to);

  // An uncompressed 24-bit BMP file: BITMAPINFOHEADER, rows bottom-up, padded
  // to 4 bytes.
  std::vector<std::uint8_t> ToBmp() const;

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};
