// A picture for a window's icon.
#pragma once

namespace tk {

// Straight (not premultiplied) RGBA bytes, row after row, top row first.
struct Icon {
  int width = 0;
  int height = 0;
  const unsigned char* rgba = nullptr;
};

}  // namespace tk

// The program's own window icon, built in from dist/icons/ (dist/CMakeLists.txt).
extern const tk::Icon kWindowIcon;
