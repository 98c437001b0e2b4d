// The frame of a button: two lines of pixels around a rectangle, raised or
// sunken.
#pragma once

#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

namespace tk {

// The colours of a raised frame: its outer and its inner line, each lit on its
// top and left sides and shaded on its bottom and right sides.
struct BevelColors {
  Color outerLit;
  Color innerLit;
  Color innerShade;
  Color outerShade;
};

// Draws the frame on the two outermost rings of pixels of `r`, only where `r`
// and `clip` meet: raised in `raised`, or sunken, the lit and the shaded sides
// swapped. A shaded side runs the full length of its edge and a lit one stops
// a pixel short of it, so the top right and bottom left corners are shaded.
// What lies inside the frame is left as it is.
void DrawBevel(Surface& s, const Rect& r, const Rect& clip, const BevelColors& raised, bool sunken);

}  // namespace tk
