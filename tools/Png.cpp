// Writing RGBA pictures as PNG files, for the icons and the screenshot. zlib's
// deflate at a fixed level gives the same bytes for the same pixels on every run.
#include "Png.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(
                 crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::vector<std::uint8_t> ToPng(const std::vector<std::uint8_t>& rgba, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  if (rgba.size() != stride * height) throw std::invalid_argument("PNG: wrong number of pixels");
  // Every row with the Paeth filter, which suits the icons' gradients.
  std::vector<std::uint8_t> rows;
  rows.reserve((stride + 1) * height);
  for (int y = 0; y < height; ++y) {
    rows.push_back(4);
    const std::uint8_t* row = &rgba[y * stride];
    const std::uint8_t* up = y ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= 4 ? row[i - 4] : 0;
      const int above = up ? up[i] : 0;
      const int corner = up && i >= 4 ? up[i - 4] : 0;
      rows.push_back(static_cast<std::uint8_t>(row[i] - Paeth(left, above, corner)));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
      Z_OK)
    throw std::runtime_error("PNG: deflate failed");
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}
