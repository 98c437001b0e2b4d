// Reading BMP pictures into RGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tk {

// A decoded picture, 3 bytes (R, G, B) a pixel, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// The largest picture accepted, in pixels: a header claiming more is not valid,
// so that a damaged file can never make us allocate a huge buffer.
constexpr long long kMaxPicturePixels = 16LL * 1024 * 1024;

// Decodes a BMP file held in memory. Throws EInvalidGraphic when it is not a
// BMP we can read or its header does not fit the data.
Picture DecodeBmp(const std::uint8_t* data, std::size_t size);

// Reads and decodes the BMP file `name` (relative to the working directory).
// Throws EFOpenError when it cannot be opened or read, EInvalidGraphic when it
// is not a valid bitmap.
Picture LoadBmpFile(const std::string& name);

}  // namespace tk
