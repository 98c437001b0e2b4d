// Drawing the frame of a button.
#include "toolkit/image/Bevel.h"

namespace tk {

void DrawBevel(Surface& s, const Rect& r, const Rect& clip, const BevelColors& raised,
               bool sunken) {
  const Color outerTL = sunken ? raised.outerShade : raised.outerLit;
  const Color innerTL = sunken ? raised.innerShade : raised.innerLit;
  const Color innerBR = sunken ? raised.innerLit : raised.innerShade;
  const Color outerBR = sunken ? raised.outerLit : raised.outerShade;
  const Rect area = r.Intersect(clip);  // a frame too small for its lines draws none outside `r`
  auto hline = [&](int x0, int x1, int y, Color c) {
    s.FillRect(Rect{x0, y, x1 - x0, 1}.Intersect(area), c);
  };
  auto vline = [&](int x, int y0, int y1, Color c) {
    s.FillRect(Rect{x, y0, 1, y1 - y0}.Intersect(area), c);
  };
  // In this order: on a frame too small for its lines, the later ones win.
  hline(r.left, r.Right() - 1, r.top, outerTL);
  vline(r.left, r.top, r.Bottom() - 1, outerTL);
  hline(r.left + 1, r.Right() - 2, r.top + 1, innerTL);
  vline(r.left + 1, r.top + 1, r.Bottom() - 2, innerTL);
  hline(r.left + 1, r.Right() - 1, r.Bottom() - 2, innerBR);
  vline(r.Right() - 2, r.top + 1, r.Bottom() - 1, innerBR);
  hline(r.left, r.Right(), r.Bottom() - 1, outerBR);
  vline(r.Right() - 1, r.top, r.Bottom(), outerBR);
}

}  // namespace tk
