// Fuzz target: a BMP file as the picture box meets it, decoded and stretched
// into the 700 x 450 arena box of the 720 x 510 window.
#include <cstddef>
#include <cstdint>

#include "toolkit/Bmp.h"
#include "toolkit/Errors.h"
#include "toolkit/Surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tk::Surface window(720, 510);
  const tk::Rect arena{10, 10, 700, 450};
  try {
    const tk::Picture picture = tk::DecodeBmp(data, size);
    window.StretchPicture(picture.rgb.data(), picture.width, picture.height, arena, arena);
  } catch (const tk::EInvalidGraphic&) {
    // The one way a damaged picture may fail.
  }
  return 0;
}
