// The desktop's scale: the factor a desktop's dots per inch ask for, the
// enlarged copy of the window's pixels and mouse positions brought back to
// client pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "toolkit/backend/DesktopScale.h"

namespace {

TEST(DesktopScale, RoundsTheDpiAndKeepsTheWindowOnItsMonitor) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double dpi;
    int width, height, scale;
  } cases[] = {
      // Not set, not a number, or plain.
      {0, 3840, 2160, 1},
      {-192, 3840, 2160, 1},
      {nan, 3840, 2160, 1},
      {inf, 3840, 2160, 1},
      {96, 3840, 2160, 1},
      {143.9, 3840, 2160, 1},
      // Half way and above rounds up.
      {144, 3840, 2160, 2},
      {192, 3840, 2160, 2},
      {239.9, 3840, 2160, 2},
      {240, 3840, 2160, 3},
      {288, 3840, 2160, 3},
      // No larger than the monitor holds: 2 needs 1440 x 1020, 3 needs 2160 x 1530.
      {192, 1440, 1020, 2},
      {192, 1439, 1020, 1},
      {192, 1440, 1019, 1},
      {192, 1024, 768, 1},
      {288, 1920, 1200, 2},
      {1e300, 3840, 2160, 4},
      {192, 0, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tk::ScaleForDpi(c.dpi, c.width, c.height), c.scale)
        << c.dpi << " dpi on " << c.width << "x" << c.height;
  }
}

// A source of `w` x `h` pixels of `bpp` bytes whose every byte tells its pixel
// and its place in the pixel apart from all others.
std::vector<std::uint8_t> Numbered(int w, int h, int bpp) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(w) * h * bpp);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i + 1);
  return v;
}

TEST(DesktopScale, RepeatsEachPixelOfTheAreaAsABlockAndNothingElse) {
  constexpr int kW = 5, kH = 4;
  const struct {
    int bpp, scale;
    tk::Rect area;
  } cases[] = {
      {1, 1, {0, 0, kW, kH}}, {4, 1, {1, 1, 2, 2}},  {1, 2, {0, 0, kW, kH}}, {3, 2, {1, 2, 3, 2}},
      {4, 2, {4, 3, 1, 1}},   {4, 3, {0, 1, kW, 2}}, {3, 3, {2, 0, 2, kH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bpp << " bytes a pixel, scale " << c.scale << ", area " << c.area.left << ","
                 << c.area.top << " " << c.area.width << "x" << c.area.height);
    const std::vector<std::uint8_t> src = Numbered(kW, kH, c.bpp);
    const int srcPitch = kW * c.bpp;
    // Rows wider than the picture, as a window's surface may have them.
    const int dstPitch = kW * c.scale * c.bpp + 8;
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstPitch) * kH * c.scale, 0);
    tk::ScalePixels(src.data(), srcPitch, dst.data(), dstPitch, c.bpp, c.area, c.scale);
    for (int y = 0; y < kH * c.scale; ++y) {
      for (int x = 0; x < kW * c.scale; ++x) {
        const int cx = x / c.scale, cy = y / c.scale;
        for (int b = 0; b < c.bpp; ++b) {
          const std::uint8_t want =
              c.area.Contains(cx, cy) ? src[cy * srcPitch + cx * c.bpp + b] : 0;
          ASSERT_EQ(dst[y * dstPitch + x * c.bpp + b], want) << "screen pixel " << x << "," << y;
        }
      }
    }
    // The padding at the end of each row is never written.
    for (int y = 0; y < kH * c.scale; ++y) {
      for (int i = kW * c.scale * c.bpp; i < dstPitch; ++i) ASSERT_EQ(dst[y * dstPitch + i], 0);
    }
  }
}

TEST(DesktopScale, MousePositionsFallInTheClientPixelBeneathThem) {
  const struct {
    int device, scale, client;
  } cases[] = {{0, 1, 0},   {719, 1, 719},  {-1, 1, -1}, {0, 2, 0},   {1, 2, 0},
               {2, 2, 1},   {1439, 2, 719}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2},
               {-1, 3, -1}, {-4, 3, -2},    {8, 3, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(tk::ClientCoordinate(c.device, c.scale), c.client) << c.device << " / " << c.scale;
  }
}

}  // namespace
