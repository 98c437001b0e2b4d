// Drawing on an in-memory RGB picture and writing it as a BMP file.
#include "Canvas.h"

#include <algorithm>
#include <utility>

Rgb Mix(Rgb a, Rgb b, int t) {
  t = std::clamp(t, 0, 255);
  auto mix = [t](int p, int q) {
    // Adding 127 before the division rounds to the nearest value and keeps both ends exact: from
    // 100 to 200 at t = 64 gives (19100 + 12800 + 127) / 255 = 125.
    return static_cast<std::uint8_t>((p * (255 - t) + q * t + 127) / 255);
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

Rgb Shade(Rgb c, int amount) {
  return amount >= 0 ? Mix(c, kWhite, amount) : Mix(c, kBlack, -amount);
}

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  // Rotating before y comes in keeps x and y from playing the same part. All steps are unsigned,
  // so overflow wraps and negative coordinates are well defined.
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

Shape Circle(double cx, double cy, double r) {
  // The radius is squared, so a negative one acts like its absolute value: an inset larger than
  // the radius makes the disc grow again.
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The point is pulled to the nearest spot of the inner rectangle, so only the corners are cut:
    // with radius 10 at corner (0, 0), point (3, 3) gives 49 + 49 = 98 <= 100 and is inside, (1,
    // 1) gives 162 and is not. The radius may be at most half of either side, since std::clamp
    // needs ordered bounds.
    const double nx = std::clamp(x, x0 + radius, x1 - radius);
    const double ny = std::clamp(y, y0 + radius, y1 - radius);
    return (x - nx) * (x - nx) + (y - ny) * (y - ny) <= radius * radius;
  };
}

Shape Capsule(double ax, double ay, double bx, double by, double r) {
  return [=](double x, double y) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    // t is the point's projection on the segment, 0 at a and 1 at b. Clamping it makes the round
    // ends, and a segment of zero length becomes a disc.
    double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return dx * dx + dy * dy <= r * r;
  };
}

Shape Polygon(std::vector<double> xy) {
  return [pts = std::move(xy)](double x, double y) {
    bool in = false;
    const std::size_t n = pts.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = pts[2 * i], yi = pts[2 * i + 1];
      const double xj = pts[2 * j], yj = pts[2 * j + 1];
      // The strict comparison at both ends counts a vertex once where the outline passes through
      // its height. It also skips level edges, so yj - yi is not zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

Shape Union(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) || b(x, y); };
}

Shape Minus(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape Shifted(Shape s, double dx, double dy) {
  return [s = std::move(s), dx, dy](double x, double y) { return s(x - dx, y - dy); };
}

Paint Solid(Rgb c) {
  return [c](int, int) { return c; };
}

Paint VerticalGradient(int y0, Rgb top, int y1, Rgb bottom) {
  return [=](int, int y) {
    // Rows outside y0..y1 keep the end colours, and y0 must not exceed y1. The max avoids a
    // division by zero when both are equal.
    return Mix(top, bottom, (std::clamp(y, y0, y1) - y0) * 255 / std::max(1, y1 - y0));
  };
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Blend(int x, int y, Rgb c, int alpha) {
  if (!Inside(x, y) || alpha <= 0) return;
  Rgb& p = pixels_[Index(x, y)];
  p = alpha >= 255 ? c : Mix(p, c, alpha);
}

void Canvas::FillRect(int x, int y, int w, int h, const Paint& paint) {
  for (int py = std::max(0, y); py < std::min(height_, y + h); ++py)
    for (int px = std::max(0, x); px < std::min(width_, x + w); ++px)
      pixels_[Index(px, py)] = paint(px, py);
}

void Canvas::Fill(int x0, int y0, int x1, int y1, const Shape& shape, const Paint& paint,
                  int opacity) {
  constexpr int kSamples = 4;
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
      if (hits == 0) continue;
      // Rounded to nearest: 8 of 16 hits give (2040 + 8) / 16 = 128, and 16 give exactly 255, so
      // at full opacity Blend replaces the pixel outright.
      const int coverage = (hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples);
      Blend(x, y, paint(x, y), coverage * opacity / 255);
    }
  }
}

void Canvas::DrawMask(const Mask& mask, int x, int y, const Paint& paint, int opacity) {
  for (int my = 0; my < mask.height; ++my)
    for (int mx = 0; mx < mask.width; ++mx) {
      const int a = mask.At(mx, my);
      if (a) Blend(x + mx, y + my, paint(x + mx, y + my), a * opacity / 255);
    }
}

void Canvas::MirrorLeftToRight() {
  // Reads and writes never overlap, so mirroring in place works; with an odd width the middle
  // column stays as it is.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_ / 2; ++x) pixels_[Index(width_ - 1 - x, y)] = pixels_[Index(x, y)];
}

void Canvas::Replace(Rgb from, Rgb to) {
  std::replace(pixels_.begin(), pixels_.end(), from, to);
}

namespace {
// The shifts put the low byte first, as BMP requires, whatever the byte order of the machine.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> Canvas::ToBmp() const {
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16, so one zero byte ends
  // each row.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width_) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height_);
  std::vector<std::uint8_t> out;
  out.reserve(54 + imageBytes);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  // BITMAPINFOHEADER: positive height means bottom-up rows; 2835 px/m is 72 dpi.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width_));
  Put32(out, static_cast<std::uint32_t>(height_));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB, uncompressed
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const Rgb& p = pixels_[Index(x, y)];
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width_) * 3; pad < rowBytes; ++pad)
      out.push_back(0);
  }
  return out;
}
