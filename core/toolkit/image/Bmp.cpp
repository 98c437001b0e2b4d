// BMP decoding: Windows and OS/2 headers; 1, 4, 8, 16, 24 and 32 bits a pixel;
// uncompressed or bit fields; bottom-up or top-down. Every header value is
// checked against the file before anything is allocated.
#include "toolkit/image/Bmp.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "toolkit/base/Errors.h"
#include "toolkit/base/FileReader.h"

namespace tk {
namespace {

std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(U32(p));
}

// The pixel of `bytes` bytes (2 or 4) at `p`, as a little-endian number.
std::uint32_t PixelBits(const std::uint8_t* p, std::uint32_t bytes) {
  return bytes == 2 ? U16(p) : U32(p);
}

[[noreturn]] void Invalid() {
  throw EInvalidGraphic();
}

// Extracts one channel of a bit-field pixel, scaled to 0-255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint8_t Get(std::uint32_t px) const {
    if (!bits) return 0;
    const std::uint32_t v = (px & mask) >> shift;
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  }
};

// Turns the file's bytes, in `buf`, into the picture's pixels where they lie:
// uncompressed 24 bits a pixel with rows that need no padding, the format of
// the games' own pictures. Spares a second buffer of the picture's size.
Picture DecodeInPlace(std::vector<std::uint8_t>& buf, std::size_t pixelOffset, int width,
                      int height, bool topDown) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::uint8_t* p = buf.data();
  std::memmove(p, p + pixelOffset, rowBytes * height);
  auto swapRedBlue = [](std::uint8_t* row, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 3) std::swap(row[i], row[i + 2]);
  };
  if (topDown) {
    swapRedBlue(p, rowBytes * height);
  } else {
    for (int top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
      std::uint8_t* a = p + top * rowBytes;
      std::uint8_t* b = p + bottom * rowBytes;
      if (a != b) std::swap_ranges(a, a + rowBytes, b);
      swapRedBlue(a, rowBytes);
      if (a != b) swapRedBlue(b, rowBytes);
    }
  }
  buf.resize(rowBytes * height);
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.rgb = std::move(buf);
  return pic;
}

// Decodes `size` bytes at `data`; with `file` (which holds them) free to be
// taken over for the picture's pixels where the format allows.
Picture Decode(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* file) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') Invalid();
  const std::uint32_t pixelOffset = U32(data + 10);
  const std::uint32_t infoSize = U32(data + 14);
  if (infoSize < 12 || infoSize > size - 14) Invalid();
  const std::uint8_t* info = data + 14;

  long long width, height;
  std::uint32_t bpp, compression = 0, colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t paletteEntrySize = 4;
  if (infoSize == 12) {  // OS/2 core header
    width = U16(info + 4);
    height = static_cast<std::int16_t>(U16(info + 6));
    if (U16(info + 8) != 1) Invalid();
    bpp = U16(info + 10);
    paletteEntrySize = 3;
  } else {
    if (infoSize < 40) Invalid();
    width = S32(info + 4);
    height = S32(info + 8);
    if (U16(info + 12) != 1) Invalid();
    bpp = U16(info + 14);
    compression = U32(info + 16);
    colorsUsed = U32(info + 32);
    if (compression == 3) {  // bit fields: in the header (V2 and later) or right after it
      const std::uint8_t* m = info + 40;
      if (infoSize < 52 && size < 14 + 40 + 12) Invalid();
      masks[0] = U32(m);
      masks[1] = U32(m + 4);
      masks[2] = U32(m + 8);
    }
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) Invalid();
  if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) Invalid();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Invalid();

  // The palette follows the header (and the masks of a plain V1 header).
  std::vector<std::uint8_t> palette;  // RGB triples
  if (bpp <= 8) {
    std::size_t count = colorsUsed ? colorsUsed : (1u << bpp);
    if (count > 256) Invalid();
    const std::size_t start = 14 + infoSize;
    if (start + count * paletteEntrySize > size) Invalid();
    palette.resize(256 * 3, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* e = data + start + i * paletteEntrySize;
      palette[i * 3] = e[2];
      palette[i * 3 + 1] = e[1];
      palette[i * 3 + 2] = e[0];
    }
  }
  if (compression == 0 && bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (compression == 0 && bpp == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }

  // The header must fit the data before any buffer is sized from it.
  const long long rowBytes = ((width * bpp + 31) / 32) * 4;
  if (pixelOffset >= size || rowBytes * height > static_cast<long long>(size - pixelOffset)) {
    Invalid();
  }

  if (file != nullptr && bpp == 24 && rowBytes == width * 3) {
    return DecodeInPlace(*file, pixelOffset, static_cast<int>(width), static_cast<int>(height),
                         topDown);
  }

  Picture pic;
  pic.width = static_cast<int>(width);
  pic.height = static_cast<int>(height);
  pic.rgb.resize(static_cast<std::size_t>(width * height * 3));
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (long long row = 0; row < height; ++row) {
    const std::uint8_t* src = data + pixelOffset + row * rowBytes;
    const long long y = topDown ? row : height - 1 - row;
    std::uint8_t* dst = &pic.rgb[static_cast<std::size_t>(y * width * 3)];
    for (long long x = 0; x < width; ++x, dst += 3) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const long long bit = x * bpp;
          const unsigned idx = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          std::memcpy(dst, &palette[idx * 3], 3);
          break;
        }
        case 16:
        case 32: {  // bit fields: a little-endian number of 2 or 4 bytes a pixel
          const std::uint32_t px = PixelBits(src + x * (bpp / 8), bpp / 8);
          dst[0] = red.Get(px);
          dst[1] = green.Get(px);
          dst[2] = blue.Get(px);
          break;
        }
        case 24:
          dst[0] = src[x * 3 + 2];
          dst[1] = src[x * 3 + 1];
          dst[2] = src[x * 3];
          break;
      }
    }
  }
  return pic;
}

}  // namespace

Picture DecodeBmp(const std::uint8_t* data, std::size_t size) {
  return Decode(data, size, nullptr);
}

Picture LoadBmpFile(const std::string& name) {
  // A picture of the largest accepted size in 32 bits a pixel, with room for headers.
  constexpr std::size_t kMaxFileBytes = kMaxPicturePixels * 4 + 65536;
  FileRead file = ReadBoundedFile(name, kMaxFileBytes);
  if (file.error != 0) throw EFOpenError::ForFile(name, file.error);
  try {
    if (!file.ok()) throw EInvalidGraphic();
    return Decode(file.bytes.data(), file.bytes.size(), &file.bytes);
  } catch (EInvalidGraphic& e) {
    e.SetFile(FullPath(name));  // the player sees the fixed text; the log names the file
    throw;
  }
}

}  // namespace tk
