// Fonts and text drawing onto the window surface.
#pragma once

#include <string>

#include "toolkit/Graphics.h"
#include "toolkit/Surface.h"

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

// Draws `text` (UTF-8) centred in `box`, touching only pixels inside `clip`.
// A font that cannot be found falls back to a common sans; when no font can be
// opened at all, nothing is drawn.
void DrawTextCentred(Surface& surface, const Font& font, const std::string& text, const Rect& box,
                     const Rect& clip, TextQuality quality, int offsetX = 0, int offsetY = 0);

// The width in pixels of `text` (UTF-8) drawn in `font`; 0 when no font opens.
int TextWidth(const Font& font, const std::string& text);

// Reads fontconfig's set-up and finds the window font's files, regular and
// bold, on a thread of its own, so that the first captions need not wait for
// it. Called once, when the display is up; drawing waits for it where it must.
void PrepareFonts();

}  // namespace tk
