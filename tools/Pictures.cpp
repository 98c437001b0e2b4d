// The title picture and the three result pictures of the duel. All texts are
// Czech; the letters come from DejaVu Sans (see Text.cpp).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DataGen.h"

namespace {

// Paints the title picture and the three duel results at one fixed size. MakeStartPicture and
// MakeResultPicture lead to Title and Result, which paint from back to front, so the order of the
// calls decides what covers what. Shapes are functions that tell whether a point lies inside,
// paints give a colour for a pixel, and Fill joins the two within a box that must enclose the
// shape. The scattered details come from hashes of positions or indices, so there is no random
// state shared between pictures.
constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;

// sin of a whole number of degrees by Bhaskara's formula: close enough for
// drawing and free of any library's rounding.
double SinDeg(int deg) {
  // % keeps the sign of a negative angle, hence the second step. For example, -90 becomes 270,
  // which gives sign -1 and d = 90, and the formula yields 32400 / 32400, so the result is exactly
  // -1.
  deg %= 360;
  if (deg < 0) deg += 360;
  const double sign = deg >= 180 ? -1.0 : 1.0;
  const double d = deg % 180;
  return sign * 4.0 * d * (180.0 - d) / (40500.0 - d * (180.0 - d));
}

double CosDeg(int deg) {
  return SinDeg(deg + 90);
}

// The paint holds copies of its arguments, so it may outlive this call. Columns outside x0..x1 are
// clamped to the end weights 0 and 255; from 150 to 550, column 350 gets 200 * 255 / 400 = 127.
// The max keeps equal ends from dividing by zero.
Paint HorizontalGradient(int x0, Rgb left, int x1, Rgb right) {
  return [=](int x, int) {
    return Mix(left, right, (std::clamp(x, x0, x1) - x0) * 255 / std::max(1, x1 - x0));
  };
}

}  // namespace

// Here x is the centre of the tail, and y the middle line of the wave; the worm extends from there
// towards dir, +1 for right and -1 for left. The head is placed one step beyond the last segment,
// so there must be at least one segment. `phase` shifts the wave in degrees, and `scale`
// multiplies all distances.
void DrawWorm(Canvas& c, int x, int y, int segments, int dir, Rgb colour, int phase, bool crown,
              double scale) {
  const double k = scale;
  // Margins of the boxes that the shapes are painted in, in pixels.
  const int m2 = int(2 * k), m3 = int(3 * k), m4 = int(4 * k), m5 = int(5 * k);
  struct Seg {
    double x, y, r;
  };
  std::vector<Seg> body;
  for (int i = 0; i < segments; ++i) {
    const double sx = x + dir * i * 9.0 * k;
    // Each segment is 40 degrees further along, so the wave repeats after nine segments.
    const double sy = y + 7.0 * k * SinDeg(i * 40 + phase);
    // The radius grows from 8 at the tail towards 12: the last of 14 segments has 8 + 52 / 14,
    // about 11.7, before scaling.
    body.push_back({sx, sy, (8.0 + 4.0 * i / segments) * k});
  }
  const Rgb dark = Shade(colour, -110);
  // Going from tail to head lets each segment overlap the one behind it, and the head, painted
  // later, covers the last.
  for (const Seg& s : body) {
    const int bx0 = int(s.x - s.r) - m2, by0 = int(s.y - s.r) - m2;
    const int bx1 = int(s.x + s.r) + m3, by1 = int(s.y + s.r) + m3;
    // The dark disc is 1.5 units wider than the coloured one that follows, which leaves a rim
    // around it.
    c.Fill(bx0, by0, bx1, by1, Circle(s.x, s.y, s.r + 1.5 * k), Solid(dark));
    c.Fill(bx0, by0, bx1, by1, Circle(s.x, s.y, s.r), Solid(colour));
    c.Fill(bx0, by0, bx1, by1, Circle(s.x - 2.5 * k, s.y - 3.0 * k, s.r * 0.45),
           Solid(Shade(colour, 120)), 150);
  }
  const Seg& head = body.back();
  const double hx = head.x + dir * 9.0 * k, hy = head.y - 2.0 * k, hr = 15.0 * k;
  const int hx0 = int(hx - hr) - m4, hy0 = int(hy - hr) - m4, hx1 = int(hx + hr) + m5,
            hy1 = int(hy + hr) + m5;
  c.Fill(hx0, hy0, hx1, hy1, Circle(hx, hy, hr + 1.5 * k), Solid(dark));
  c.Fill(hx0, hy0, hx1, hy1, Circle(hx, hy, hr), Solid(colour));
  c.Fill(hx0, hy0, hx1, hy1, Circle(hx - 4 * k, hy - 5 * k, 6 * k), Solid(Shade(colour, 130)), 140);
  for (int e = 0; e < 2; ++e) {
    // Both eyes sit on the side the worm is heading to, 2 and 10 units from the head's centre, and
    // the pupils are shifted the same way.
    const double ex = hx + dir * (2.0 + e * 8.0) * k, ey = hy - 5.0 * k;
    const int e7 = int(7 * k), e8 = int(8 * k);
    c.Fill(int(ex) - e7, int(ey) - e7, int(ex) + e8, int(ey) + e8, Circle(ex, ey, 5.0 * k),
           Solid(Rgb{252, 252, 250}));
    c.Fill(int(ex) - e7, int(ey) - e7, int(ex) + e8, int(ey) + e8,
           Circle(ex + dir * 1.5 * k, ey + 0.5 * k, 2.4 * k), Solid(Rgb{20, 20, 30}));
  }
  // Smile: a thin crescent under the eyes.
  const double mx = hx + dir * 6.0 * k, my = hy + 3.0 * k;
  const int s9 = int(9 * k), s10 = int(10 * k);
  // Taking away the same circle raised by 2.2 units leaves only the lower edge, thickest in the
  // middle and tapering to both ends.
  c.Fill(int(mx) - s9, int(my) - s9, int(mx) + s10, int(my) + s10,
         Minus(Circle(mx, my, 6.5 * k), Circle(mx, my - 2.2 * k, 6.5 * k)), Solid(dark));
  if (crown) {
    // The crown's base is at top + 16 * k, which equals hy - hr, so it rests on the highest point
    // of the head.
    const double cx = hx, top = hy - hr - 16 * k;
    c.Fill(
        int(cx) - int(16 * k), int(top) - int(6 * k), int(cx) + int(17 * k), int(top) + int(20 * k),
        Polygon({cx - 13 * k, top + 16 * k, cx - 13 * k, top + 2 * k, cx - 6 * k, top + 9 * k, cx,
                 top - 1 * k, cx + 6 * k, top + 9 * k, cx + 13 * k, top + 2 * k, cx + 13 * k,
                 top + 16 * k}),
        VerticalGradient(int(top), Rgb{255, 232, 110}, int(top) + int(16 * k), Rgb{214, 150, 20}));
    c.Fill(int(cx) - m4, int(top) + m5, int(cx) + m5, int(top) + int(14 * k),
           Circle(cx, top + 10 * k, 2.5 * k), Solid(Rgb{220, 30, 60}));
  }
}

// The point (x, y) is the centre of the left puff, not a corner. At s = 1 the shape spans x - 18
// to x + 63 and y - 32 to y + 18, just inside the box below. The puffs are joined into one shape
// because separate translucent fills would blend twice where they overlap.
void DrawCloud(Canvas& c, double x, double y, double s) {
  const Rgb cloud{248, 251, 255};
  const Shape shape = Union(Union(Circle(x, y, 18 * s), Circle(x + 22 * s, y - 10 * s, 22 * s)),
                            Union(Circle(x + 46 * s, y, 17 * s),
                                  RoundRect(x, y - 4 * s, x + 48 * s, y + 16 * s, 10 * s)));
  c.Fill(int(x - 20 * s), int(y - 34 * s), int(x + 66 * s), int(y + 20 * s), shape, Solid(cloud),
         235);
}

namespace {

// Sky, clouds and green hills: the common landscape of the title.
void DrawLandscape(Canvas& c) {
  c.FillRect(0, 0, W, H, VerticalGradient(0, Rgb{82, 156, 230}, 380, Rgb{200, 234, 252}));
  DrawCloud(c, 40, 60, 1.0);
  DrawCloud(c, 560, 45, 1.2);
  DrawCloud(c, 600, 165, 0.7);
  DrawCloud(c, 30, 175, 0.8);
  const Paint grass = [](int x, int y) {
    // Halving y gives pairs of rows the same shift, between -12 and 11, which stretches the grain
    // into upright blades.
    const int blade = static_cast<int>(Hash(x, y / 2, 5) % 24) - 12;
    return Shade(Mix(Rgb{112, 196, 74}, Rgb{52, 140, 50}, (y - 380) * 4), blade);
  };
  c.Fill(0, 360, W, H, Union(Ellipse(140, 470, 300, 96), Ellipse(560, 480, 320, 100)), grass);
}

// A key on a keyboard with its label, left edge at x; returns its width.
int DrawKeycap(Canvas& c, TextRenderer& text, const std::string& label, int x, int y) {
  const TextStyle style{Face::SansBold, 15, Solid(Rgb{34, 38, 52})};
  // Eight pixels of padding on each side, but at least 26 in all, so that a single letter still
  // gets a full key. keyWidth in Title repeats this sum and must change with it, or the keys will
  // no longer end at their column.
  const int w = std::max(26, TextWidth(text, label, style) + 16);
  const int h = 24;
  // The dark plate reaches three pixels lower than the face painted over it, which gives the key
  // its depth.
  c.Fill(x, y, x + w + 1, y + h + 3, RoundRect(x, y + 1, x + w, y + h + 2, 5),
         Solid(Rgb{70, 78, 100}));
  c.Fill(x, y, x + w + 1, y + h + 1, RoundRect(x + 1, y, x + w - 1, y + h - 1, 4),
         VerticalGradient(y, Rgb{253, 253, 250}, y + h, Rgb{206, 212, 226}));
  DrawTextCentred(c, text, label, x + w / 2, y + 2, style);
  return w;
}

// Text sized down until it fits `maxWidth`.
TextStyle Fitting(TextRenderer& text, const std::string& s, TextStyle style, int maxWidth) {
  while (style.size > 12 && TextWidth(text, s, style) > maxWidth) --style.size;
  // The loop stops at size 12 whether or not the text fits by then.
  return style;
}

// One row of the controls table: keys joined by small words, then what they
// do, and maybe a second key with its action on the same row.
struct ControlRow {
  std::vector<std::string> keys;  // a key, or a joining word when it starts with '~'
  std::string action;
  // When this is empty, the row has no second key and moreAction is not drawn.
  std::string moreKey = {};
  std::string moreAction = {};
};

// The table's running y also places the two lines of text below it, so another row pushes them
// towards the panel's lower edge. Five rows of 31 pixels from 174 end at 329, and the panel ends
// at 384.
Canvas Title(TextRenderer& text) {
  Canvas c(W, H, kWhite);
  DrawLandscape(c);

  const TextStyle title{Face::SansBold,
                        100,
                        VerticalGradient(22, Rgb{255, 240, 110}, 110, Rgb{250, 128, 26}),
                        5,
                        Rgb{96, 36, 16},
                        6,
                        90};
  DrawTextCentred(c, text, "TOLVAR", W / 2, 4, title);
  const TextStyle subtitle{Face::SansBold, 21, Solid(Rgb{18, 44, 100}), 2, Rgb{236, 246, 255}};
  DrawTextCentred(c, text, "Červíček pro jednoho (tolvar) i pro dva hráče (tolvarduo)", W / 2, 124,
                  subtitle);

  // The panel with the controls.
  const int px0 = 36, py0 = 160, px1 = 664, py1 = 384;
  c.Fill(px0, py0, px1 + 6, py1 + 6, RoundRect(px0 + 5, py0 + 5, px1 + 5, py1 + 5, 16),
         Solid(Rgb{20, 40, 80}), 70);
  // The blue plate shows as a three-pixel border around the pale one. The inner radius, 13, is the
  // outer 16 less that border, which keeps the corners parallel.
  c.Fill(px0, py0, px1, py1, RoundRect(px0, py0, px1, py1, 16), Solid(Rgb{40, 74, 140}));
  c.Fill(px0, py0, px1, py1, RoundRect(px0 + 3, py0 + 3, px1 - 3, py1 - 3, 13),
         VerticalGradient(py0, Rgb{255, 252, 240}, py1, Rgb{236, 242, 252}), 240);

  const std::vector<ControlRow> rows = {
      {{"F2", "~nebo", "NOVÁ HRA"}, "nová hra"},
      {{"Mezerník", "~nebo", "Enter"}, "start kola"},
      {{"←", "→"}, "zatáčení červeného červíčka"},
      {{"C", "V"}, "zatáčení modrého červíčka (hra pro dva)"},
      {{"P"}, "pauza a pokračování", "Esc", "konec"},
  };
  const TextStyle words{Face::Sans, 16, Solid(Rgb{40, 44, 60})};
  const TextStyle action{Face::SansBold, 16, Solid(Rgb{26, 52, 110})};
  // Used only for measuring, so it needs no fill, but face and size must match the style in
  // DrawKeycap.
  const TextStyle capLabel{Face::SansBold, 15};
  auto keyWidth = [&](const std::string& k) {
    return k[0] == '~' ? TextWidth(text, k.substr(1), words)
                       : std::max(26, TextWidth(text, k, capLabel) + 16);
  };
  const int keysRight = 262;
  int y = py0 + 14;
  for (const ControlRow& row : rows) {
    // The keys end at one column, so that every action starts at the next.
    int width = 0;
    for (const std::string& k : row.keys) width += keyWidth(k) + 7;
    // `width` counts a gap after the last key too, and adding 7 takes it back, so the last key
    // ends exactly at keysRight. Widths of 30 and 40 give 84 and x = 185, and 185 + 30 + 7 + 40 =
    // 262.
    int x = keysRight - width + 7;
    for (const std::string& k : row.keys) {
      x += (k[0] == '~' ? DrawText(c, text, k.substr(1), x, y + 3, words)
                        : DrawKeycap(c, text, k, x, y)) +
           7;
    }
    DrawText(c, text, "–", keysRight + 6, y + 3, words);
    // DrawText returns the width it drew, so x is now the end of the action, from where a second
    // key can follow.
    x = keysRight + 26 + DrawText(c, text, row.action, keysRight + 26, y + 3, action);
    if (!row.moreKey.empty()) {
      x += 36;
      x += DrawKeycap(c, text, row.moreKey, x, y) + 7;
      x += DrawText(c, text, "–", x, y + 3, words) + 8;
      DrawText(c, text, row.moreAction, x, y + 3, action);
    }
    y += 31;
  }
  const TextStyle warn{Face::SansBold, 17, Solid(Rgb{200, 32, 32})};
  DrawTextCentred(c, text, "Nenaraž do zdi ani do žádné stopy, ani do své vlastní!", W / 2, y + 2,
                  warn);
  const std::string rules =
      "Sám: vydrž do konce odpočtu a postoupíš dál.   Ve dvou: vyhrává, kdo první získá 10 bodů.";
  // The limit is the panel's width of 628 less 15 pixels on each side, 598 in all.
  DrawTextCentred(
      c, text, rules, W / 2, y + 26,
      Fitting(text, rules, TextStyle{Face::Sans, 14, Solid(Rgb{40, 44, 60})}, px1 - px0 - 30));

  // The worms start at opposite sides and head for each other. The different phase keeps the blue
  // one from being a plain mirror image of the red.
  DrawWorm(c, 30, 420, 14, +1, Rgb{226, 30, 30}, 0, false);
  DrawWorm(c, 670, 420, 14, -1, Rgb{30, 70, 226}, 120, false);
  return c;
}

// A gold cup with a star in the winner's colours.
void DrawTrophy(Canvas& c, double cx, double top, Rgb star) {
  // The weight is zero 14 pixels left of the centre, so the shine sits off the middle, and it
  // reaches its limit of 255 from 43 columns away.
  const Paint gold = [cx](int x, int) {
    const int d = std::abs(x - static_cast<int>(cx) + 14);
    return Mix(Rgb{255, 236, 128}, Rgb{184, 120, 16}, std::min(255, d * 6));
  };
  const Rgb rim{120, 76, 10};
  const Shape handles = Union(Minus(Circle(cx - 46, top + 24, 20), Circle(cx - 46, top + 24, 12)),
                              Minus(Circle(cx + 46, top + 24, 20), Circle(cx + 46, top + 24, 12)));
  // The lower half of an ellipse, 50 wide to each side and 66 deep, cut flat at `top`.
  const Shape bowl = [=](double x, double y) {
    const double dx = (x - cx) / 50.0, dy = (y - top) / 66.0;
    return y >= top && dx * dx + dy * dy <= 1.0;
  };
  const Shape cup =
      Union(Union(handles, bowl), Union(RoundRect(cx - 9, top + 60, cx + 9, top + 90, 3),
                                        RoundRect(cx - 38, top + 88, cx + 38, top + 106, 6)));
  const int x0 = int(cx) - 70, x1 = int(cx) + 71, y0 = int(top) - 4, y1 = int(top) + 110;
  c.Fill(x0, y0, x1, y1, Shifted(cup, 4, 4), Solid(kBlack), 60);
  c.Fill(x0, y0, x1, y1, cup, Solid(rim));
  // A point turns gold only if the points two pixels away on all four sides are in the cup as
  // well. This shrinks the shape, and the rim colour painted before stays visible as an outline.
  c.Fill(
      x0, y0, x1, y1,
      [cup](double x, double y) {
        return cup(x - 2, y) && cup(x + 2, y) && cup(x, y - 2) && cup(x, y + 2);
      },
      gold);
  c.Fill(x0, y0, x1, y1, Ellipse(cx, top + 1, 50, 5), Solid(Rgb{150, 96, 14}));
  std::vector<double> pts;
  // Ten corners, 36 degrees apart, lie 21 and 9 pixels from the centre in turn. The first points
  // straight up, at top + 11, because the cosine is subtracted from y.
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 9.0 : 21.0;
    pts.push_back(cx + r * SinDeg(i * 36));
    pts.push_back(top + 32 - r * CosDeg(i * 36));
  }
  c.Fill(x0, y0, x1, y1, Polygon(pts), Solid(star));
}

// Position, angle and colour of a piece are hashed from its index and the seed, with a different
// second argument for each property. The same seed therefore repeats the same scatter. Pieces that
// land among the words are dropped rather than moved, so 140 is an upper limit.
void DrawConfetti(Canvas& c, std::uint32_t seed) {
  // The index below is taken % 6, which must stay equal to the number of colours here.
  const Rgb colours[] = {{236, 64, 64}, {60, 110, 230}, {250, 200, 40},
                         {70, 180, 90}, {250, 140, 40}, {140, 90, 210}};
  for (int i = 0; i < 140; ++i) {
    const double x = Hash(i, 1, seed) % W, y = Hash(i, 2, seed) % H;
    if (x > 20 && x < W - 20 && y > 136 && y < 372) continue;  // keep the words clear
    // Half a turn covers all directions, since a capsule looks the same from either end.
    const int angle = static_cast<int>(Hash(i, 3, seed) % 180);
    const double dx = 6.0 * CosDeg(angle), dy = 6.0 * SinDeg(angle);
    // A piece reaches at most 6 + 2.2 pixels from its centre, which the margin of 9 encloses.
    c.Fill(int(x) - 9, int(y) - 9, int(x) + 10, int(y) + 10,
           Capsule(x - dx, y - dy, x + dx, y + dy, 2.2), Solid(colours[Hash(i, 4, seed) % 6]), 220);
  }
}

Canvas Result(TextRenderer& text, Outcome outcome) {
  Canvas c(W, H, kWhite);
  const Rgb red{214, 22, 22}, blue{22, 58, 214};
  // These are the colours for RedWins; the other two outcomes replace them.
  Rgb top{255, 244, 226}, bottom{255, 206, 176};
  if (outcome == Outcome::BlueWins) top = {230, 240, 255}, bottom = {176, 204, 252};
  if (outcome == Outcome::Draw) top = {250, 242, 255}, bottom = {214, 204, 244};
  c.FillRect(0, 0, W, H, VerticalGradient(0, top, H, bottom));
  // Rays from behind the cup.
  for (int a = 0; a < 360; a += 20) {
    const double cx = W / 2.0, cy = 88.0;
    // Each ray is a triangle 8 degrees wide, repeated every 20 degrees, which leaves gaps of 12.
    const double ax = cx + 700 * CosDeg(a), ay = cy + 700 * SinDeg(a);
    const double bx = cx + 700 * CosDeg(a + 8), by = cy + 700 * SinDeg(a + 8);
    c.Fill(0, 0, W, H, Polygon({cx, cy, ax, ay, bx, by}), Solid(kWhite), 70);
  }
  DrawConfetti(c, outcome == Outcome::RedWins ? 101 : outcome == Outcome::BlueWins ? 102 : 103);

  const std::string rematch = "Odvetu spustíte klávesou F2 nebo tlačítkem NOVÁ HRA.";
  const TextStyle small{Face::SansBold, 18, Solid(Rgb{40, 40, 60}), 2, Rgb{255, 255, 250}};
  // A draw shows both worms and returns early, so the code after this block only has to tell red
  // from blue.
  if (outcome == Outcome::Draw) {
    DrawTrophy(c, W / 2.0, 30, Rgb{150, 60, 200});
    const TextStyle big{
        Face::SansBold, 104, HorizontalGradient(150, red, 550, blue), 5, Rgb{255, 255, 250}, 6, 80};
    DrawTextCentred(c, text, "Remíza!", W / 2, 150, big);
    const TextStyle line{Face::SansBold, 28, Solid(Rgb{70, 30, 110}), 3, Rgb{255, 255, 250}};
    DrawTextCentred(c, text, "Oba červíčci mají 10 bodů.", W / 2, 290, line);
    DrawTextCentred(c, text, rematch, W / 2, 336, small);
    DrawWorm(c, 40, 412, 12, +1, Rgb{226, 30, 30}, 0, false);
    DrawWorm(c, 660, 412, 12, -1, Rgb{30, 70, 226}, 120, false);
    return c;
  }
  const bool redWon = outcome == Outcome::RedWins;
  const Rgb colour = redWon ? red : blue;
  DrawTrophy(c, W / 2.0, 24, colour);
  const TextStyle first{Face::SansBold, 66, Solid(colour), 4, Rgb{255, 255, 250}, 5, 80};
  DrawTextCentred(c, text, "Vyhrál", W / 2, 136, first);
  const std::string who = redWon ? "červený červíček!" : "modrý červíček!";
  // The two texts differ in length, so the size is fitted to the one shown. The 640 pixels are
  // measured without the outline, which adds 4 on each side.
  const TextStyle second = Fitting(
      text, who, TextStyle{Face::SansBold, 64, Solid(colour), 4, Rgb{255, 255, 250}, 5, 80}, 640);
  DrawTextCentred(c, text, who, W / 2, 214, second);
  const TextStyle cheer{Face::SansBold, 26, Solid(Shade(colour, -60)), 3, Rgb{255, 255, 250}};
  DrawTextCentred(c, text, "Gratulujeme! Jako první získal 10 bodů.", W / 2, 306, cheer);
  DrawTextCentred(c, text, rematch, W / 2, 346, small);
  if (redWon) {
    DrawWorm(c, 230, 410, 16, +1, Rgb{226, 30, 30}, 0, true);
  } else {
    DrawWorm(c, 470, 410, 16, -1, Rgb{30, 70, 226}, 0, true);
  }
  return c;
}

}  // namespace

Canvas MakeStartPicture(TextRenderer& text) {
  return Title(text);
}

Canvas MakeResultPicture(TextRenderer& text, Outcome outcome) {
  return Result(text, outcome);
}
