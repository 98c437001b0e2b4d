// The desktop's scale: on a screen of many dots per inch the desktop asks for
// everything to be drawn larger. The game's client area stays 720 x 510
// pixels; only what reaches the screen is enlarged, by a whole factor with
// each pixel repeated, so that it stays sharp.
#pragma once

#include <cstdint>

#include "toolkit/image/Graphics.h"

namespace tk {

// The whole factor for a desktop of `dpi` dots per inch (96 is plain), rounded
// as the desktop's toolkits round it: 1 below 144, 2 from 144 (192 is 2), 3
// from 240 (288 is 3), and so on. Never so large that the window would not fit
// on the monitor of `monitorWidth` x `monitorHeight` screen pixels where it
// opens, and never below 1, whatever the value: a missing or nonsense setting
// gives 1.
int ScaleForDpi(double dpi, int monitorWidth, int monitorHeight);

// Copies the pixels of `area` (in client pixels) from `source` to `dest`, each
// made a block of `scale` x `scale` pixels: client pixel (x, y) fills screen
// pixels [x * scale, (x + 1) * scale) x [y * scale, (y + 1) * scale).
// `bytesPerPixel` bytes a pixel in both; the pitches are bytes a row. Both
// must hold the whole area, `dest` at its scaled size.
void ScalePixels(const std::uint8_t* source, int sourcePitch, std::uint8_t* dest, int destPitch,
                 int bytesPerPixel, const Rect& area, int scale);

// The client coordinate of a screen coordinate `device` relative to the
// window, at `scale` screen pixels a client pixel. Rounds toward minus
// infinity, so that a point just left of or above the window stays outside.
constexpr int ClientCoordinate(int device, int scale) {
  return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

}  // namespace tk
