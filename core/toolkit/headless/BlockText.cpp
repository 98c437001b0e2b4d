// Captions as blocks, one a character.
#include "toolkit/headless/BlockText.h"

namespace tk {
namespace {

// Characters, not bytes: a Czech letter is two bytes of UTF-8 and one block.
int Characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

int BlockText::Width(const Font& font, const std::string& text) {
  return Characters(text) * CellWidth(font);
}

void BlockText::DrawCentred(Surface& surface, const Font& font, const std::string& text,
                            const Rect& box, const Rect& clip, TextQuality, int offsetX,
                            int offsetY) {
  const int cell = CellWidth(font);
  const int left = box.left + (box.width - Width(font, text)) / 2 + offsetX;
  const int top = box.top + (box.height - font.height) / 2 + offsetY;
  const Rect area = box.Intersect(clip).Intersect(surface.Bounds());
  for (int i = 0, n = Characters(text); i < n; ++i) {
    surface.FillRect(Rect{left + i * cell, top, cell - 1, font.height}.Intersect(area), font.color);
  }
}

}  // namespace tk
