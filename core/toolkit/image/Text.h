// Fonts and the drawing of text onto a surface. The backend draws it: with
// the system's fonts in the games (platform/text/), with plain blocks in the
// headless backend.
#pragma once

#include <string>

#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

namespace tk {

struct Font {
  std::string name = "MS Sans Serif";
  int height = 11;  // character height in pixels
  bool bold = false;
  Color color = clWindowText;
};

// How glyph edges are drawn: smoothed into the background, or in the exact
// font colour only (needed where the colour is the window's see-through key).
enum class TextQuality { Smooth, Exact };

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // Draws `text` (UTF-8) centred in `box`, moved by the offsets, touching only
  // pixels inside `clip`. A font that cannot be found falls back to a common
  // sans; when no font can be opened at all, nothing is drawn.
  virtual void DrawCentred(Surface& surface, const Font& font, const std::string& text,
                           const Rect& box, const Rect& clip, TextQuality quality, int offsetX = 0,
                           int offsetY = 0) = 0;
  // The width in pixels of `text` (UTF-8) drawn in `font`; 0 when no font opens.
  virtual int Width(const Font& font, const std::string& text) = 0;
};

}  // namespace tk
