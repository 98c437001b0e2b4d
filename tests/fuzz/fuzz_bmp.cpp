// Fuzz target: a BMP file as the picture box meets it, decoded and stretched
// into the arena box of the game window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PlayForm.h"
#include "toolkit/base/Errors.h"
#include "toolkit/forms/Form.h"
#include "toolkit/image/Bmp.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

namespace {

// The size the file's header claims, as "width, height" in pixels: a 12-byte
// OS/2 header holds 16-bit fields, every later header 32-bit ones. A negative
// height means rows top to bottom.
bool ClaimedSize(const std::uint8_t* data, std::size_t size, long long& width, long long& height) {
  if (size < 26) return false;
  auto u16 = [&](std::size_t at) { return data[at] | (data[at + 1] << 8); };
  auto s32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(u16(at)) |
                                     (static_cast<std::uint32_t>(u16(at + 2)) << 16));
  };
  const std::uint32_t infoSize = static_cast<std::uint32_t>(s32(14));
  if (infoSize == 12) {
    width = u16(18);
    height = static_cast<std::int16_t>(u16(20));
  } else {
    width = s32(18);
    height = s32(22);
  }
  if (height < 0) height = -height;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tk::Surface window(tk::kClientWidth, tk::kClientHeight);
  const tk::Rect arena = TPlayForm::kArenaBounds;
  tk::Picture picture;
  try {
    picture = tk::DecodeBmp(data, size);
  } catch (const tk::EInvalidGraphic&) {
    return 0;  // the one way a damaged picture may fail
  }
  // What the picture box relies on in a picture that was accepted: the size
  // its header claims, within the bound, every pixel there, and no more
  // pixels than the file has bits (one bit a pixel is the fewest a BMP
  // stores), so a small file can never make a large picture.
  const long long w = picture.width, h = picture.height;
  long long claimedW = 0, claimedH = 0;
  if (w <= 0 || h <= 0 || w * h > tk::kMaxPicturePixels) std::abort();
  if (picture.rgb.size() != static_cast<std::size_t>(w * h * 3)) std::abort();
  if (!ClaimedSize(data, size, claimedW, claimedH) || claimedW != w || claimedH != h) std::abort();
  if (w * h > 8 * static_cast<long long>(size)) std::abort();
  window.StretchPicture(picture.rgb.data(), picture.width, picture.height, arena, arena);
  return 0;
}
