// Layout and drawing of the toolkit's own message box.
#include "toolkit/forms/MessageBox.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/image/Bevel.h"
#include "toolkit/image/Text.h"

namespace tk {
namespace {

constexpr Color kFace{212, 208, 200};  // the button face of the classic desktop
constexpr Color kLight{255, 255, 255};
constexpr Color kShadow{128, 128, 128};
constexpr Color kDark{64, 64, 64};
constexpr int kMargin = 16;
constexpr int kLineHeight = 18;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMinWidth = 240;

Font TextFont() {
  return Font{"MS Sans Serif", 13, false, clWindowText};
}

// Splits at line breaks, then wraps each line at spaces so that it fits
// `width`; a word longer than that keeps a line of its own.
std::vector<std::string> Wrap(TextRenderer& measure, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string para = text.substr(start, end - start);
    std::string line;
    std::size_t i = 0;
    while (i <= para.size()) {
      std::size_t space = para.find(' ', i);
      if (space == std::string::npos) space = para.size();
      const std::string word = para.substr(i, space - i);
      const std::string wider = line.empty() ? word : line + " " + word;
      if (!line.empty() && measure.Width(TextFont(), wider) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = wider;
      }
      i = space + 1;
    }
    lines.push_back(line);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

int WidestLine(TextRenderer& measure, const std::vector<std::string>& lines) {
  int w = 0;
  for (const std::string& l : lines) w = std::max(w, measure.Width(TextFont(), l));
  return w;
}

}  // namespace

MessageBoxPicture::MessageBoxPicture(const std::string& text, TextRenderer& draw)
    : draw_(draw),
      lines_(Wrap(draw, text, kMaxTextWidth)),
      surface_(std::max(kMinWidth, WidestLine(draw, lines_) + 2 * kMargin),
               kMargin + static_cast<int>(lines_.size()) * kLineHeight + kMargin + kButtonHeight +
                   kMargin,
               kFace) {
  int top = kMargin;
  for (const std::string& line : lines_) {
    // Left-aligned: a line is drawn centred in a box exactly its own width.
    const Rect box{kMargin, top, draw_.Width(TextFont(), line), kLineHeight};
    draw_.DrawCentred(surface_, TextFont(), line, box, surface_.Bounds(), TextQuality::Smooth);
    top += kLineHeight;
  }
  ok_ = Rect{(surface_.Width() - kButtonWidth) / 2, top + kMargin, kButtonWidth, kButtonHeight};
  DrawButton(false);
}

void MessageBoxPicture::PressOk(bool pressed) {
  DrawButton(pressed);
}

void MessageBoxPicture::DrawButton(bool pressed) {
  const Rect& r = ok_;
  surface_.FillRect(r, kFace);
  // A raised frame, sunk while pressed; a dark outline shows it is the default.
  DrawBevel(surface_, r, surface_.Bounds(), BevelColors{kDark, kLight, kShadow, kDark}, pressed);
  const int shift = pressed ? 1 : 0;
  draw_.DrawCentred(surface_, TextFont(), "OK", r, r, TextQuality::Smooth, shift, shift);
}

}  // namespace tk
