// Text for the pictures: fonts from the Debian font packages, found through
// fontconfig and rendered by SDL_ttf into coverage masks.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "Canvas.h"

// The faces the pictures use. All come from fonts-dejavu-core, so that the
// rendered bytes are the same on every machine with that package.
enum class Face { SansBold, Sans, SerifBold };

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // `utf8` at a size of `pixels` per em. With `outline` > 0 the glyphs are
  // widened by that many pixels on every side, and the mask grows to match.
  Mask Render(Face face, int pixels, const std::string& utf8, int outline = 0);

 private:
  TTF_Font* Open(Face face, int pixels, int outline);
  std::map<Face, std::string> files_;
  std::map<std::tuple<Face, int, int>, TTF_Font*> fonts_;
};

// Where a text sits and how it looks.
struct TextStyle {
  Face face = Face::SansBold;
  int size = 20;
  Paint fill = Solid(kBlack);
  int outline = 0;  // pixels of outline around the letters, 0 for none
  Rgb outlineColour = kBlack;
  int shadow = 0;  // offset of a soft drop shadow down and right, 0 for none
  int shadowOpacity = 110;
};

// Draws `utf8` with its left edge at x and its top at y; returns the width drawn.
int DrawText(Canvas& canvas, TextRenderer& text, const std::string& utf8, int x, int y,
             const TextStyle& style);
// The same, centred on column `cx`.
int DrawTextCentred(Canvas& canvas, TextRenderer& text, const std::string& utf8, int cx, int y,
                    const TextStyle& style);
// Width of the text as DrawText would draw it, without outline.
int TextWidth(TextRenderer& text, const std::string& utf8, const TextStyle& style);
