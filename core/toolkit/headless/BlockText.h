// Text as the headless backend draws it: each character a solid block in the
// font's colour, so a test sees where a caption lies and what colour it has
// without any font on the machine.
#pragma once

#include <string>

#include "toolkit/image/Text.h"

namespace tk {

class BlockText : public TextRenderer {
 public:
  // A character's cell: three fifths of the font's height wide, at least 2
  // pixels; its block leaves the cell's last column free.
  static int CellWidth(const Font& font) {
    return font.height * 3 / 5 < 2 ? 2 : font.height * 3 / 5;
  }

  void DrawCentred(Surface& surface, const Font& font, const std::string& text, const Rect& box,
                   const Rect& clip, TextQuality quality, int offsetX, int offsetY) override;
  int Width(const Font& font, const std::string& text) override;
};

}  // namespace tk
