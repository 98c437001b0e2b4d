// The toolkit's own message box: the one box every error shows. The toolkit
// draws it itself and never asks the system for a box: the message in the
// game's window font, wrapped to the box's width, and an OK button below it.
// This is its picture; the application shows it as a modal state of its
// event loop, in which the game waits and the input that reaches its window
// is dropped until the box is closed.
#pragma once

#include <string>
#include <vector>

#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"
#include "toolkit/image/Text.h"

namespace tk {

class MessageBoxPicture {
 public:
  // `text` laid out and drawn by `draw`, which outlives the picture.
  MessageBoxPicture(const std::string& text, TextRenderer& draw);

  // The box's client area, ready to be shown.
  const Surface& Pixels() const { return surface_; }
  // Where the OK button lies, in client pixels.
  const Rect& OkButton() const { return ok_; }
  // The message as it is drawn, one entry a line.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Draws the button pressed in or not, while the mouse holds it.
  void PressOk(bool pressed);

  static constexpr int kMaxTextWidth = 420;  // pixels; longer lines are wrapped at spaces

 private:
  void DrawButton(bool pressed);

  TextRenderer& draw_;
  std::vector<std::string> lines_;
  Surface surface_;
  Rect ok_;
};

}  // namespace tk
