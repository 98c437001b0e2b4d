// The desktop's scale factor and the enlarged copy of the window's pixels.
#include "toolkit/backend/DesktopScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/backend/Backend.h"

namespace tk {

int ScaleForDpi(double dpi, int monitorWidth, int monitorHeight) {
  const int fits = std::min(monitorWidth / kClientWidth, monitorHeight / kClientHeight);
  if (!std::isfinite(dpi) || dpi < 144 || fits < 2) return 1;
  // Half way between two factors rounds up: 144 dpi is 1.5 times 96.
  const double wanted = std::floor(dpi / 96 + 0.5);
  return wanted >= fits ? fits : static_cast<int>(wanted);
}

void ScalePixels(const std::uint8_t* source, int sourcePitch, std::uint8_t* dest, int destPitch,
                 int bytesPerPixel, const Rect& area, int scale) {
  const std::size_t block = static_cast<std::size_t>(bytesPerPixel) * scale;
  const std::size_t rowBytes = block * area.width;
  for (int y = area.top; y < area.Bottom(); ++y) {
    const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(y) * sourcePitch +
                             static_cast<std::ptrdiff_t>(area.left) * bytesPerPixel;
    std::uint8_t* first = dest + static_cast<std::ptrdiff_t>(y) * scale * destPitch +
                          static_cast<std::ptrdiff_t>(area.left) * block;
    std::uint8_t* out = first;
    for (int x = 0; x < area.width; ++x, in += bytesPerPixel) {
      for (int i = 0; i < scale; ++i, out += bytesPerPixel) std::memcpy(out, in, bytesPerPixel);
    }
    // The row's other screen rows are the same bytes.
    for (int i = 1; i < scale; ++i) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(i) * destPitch, first, rowBytes);
    }
  }
}

}  // namespace tk
