// The arenas: eight single-player levels of rising difficulty and the duel
// arena. The floor is pure white and every wall is drawn in other colours, so
// what looks like a wall is exactly what a worm crashes into.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DataGen.h"

namespace {

// A wall of any form, drawn at an inset: at(0) is its outline, at(d) the same
// wall shrunk by d pixels. The box bounds at(0).
struct Wall {
  std::function<Shape(double inset)> at;
  int x0, y0, x1, y1;
};

Wall Disc(double cx, double cy, double r) {
  return {[=](double d) { return Circle(cx, cy, r - d); }, int(cx - r) - 1, int(cy - r) - 1,
          int(cx + r) + 2, int(cy + r) + 2};
}

Wall Oval(double cx, double cy, double rx, double ry) {
  return {[=](double d) { return Ellipse(cx, cy, rx - d, ry - d); }, int(cx - rx) - 1,
          int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2};
}

Wall Block(double x0, double y0, double x1, double y1, double radius) {
  return {[=](double d) {
            return RoundRect(x0 + d, y0 + d, x1 - d, y1 - d, std::max(0.0, radius - d));
          },
          int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2};
}

// |dx| / rx + |dy| / ry <= 1, shrunk by d along the edge normals.
Wall Diamond(double cx, double cy, double rx, double ry) {
  const double norm = std::sqrt(rx * rx + ry * ry);
  return {[=](double d) {
            return Shape([=](double x, double y) {
              return std::abs(x - cx) * ry + std::abs(y - cy) * rx <= rx * ry - d * norm;
            });
          },
          int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2};
}

// The border of the picture: `thickness` pixels wide, its inner corners rounded.
Wall Frame(double thickness, double radius) {
  const double w = kPictureWidth, h = kPictureHeight;
  return {[=](double d) {
            return Minus(RoundRect(d, d, w - d, h - d, 0.0),
                         RoundRect(thickness - d, thickness - d, w - thickness + d,
                                   h - thickness + d, radius + d));
          },
          0, 0, kPictureWidth, kPictureHeight};
}

// How a level's walls look.
struct Look {
  Rgb edge;         // the dark rim of every wall
  Paint fill;       // inside the walls
  Paint frameFill;  // inside the border
  int rim = 3;      // width of the rim in pixels
};

// Walls with a dark rim, a lit upper left and a shaded lower right. All rims
// first, then all insides, so that walls which touch (a wall reaching in from
// the border) read as one piece.
void DrawWalls(Canvas& c, const std::vector<std::pair<Wall, Paint>>& walls, Rgb edge, int rim) {
  for (const auto& [wall, fill] : walls)
    c.Fill(wall.x0, wall.y0, wall.x1, wall.y1, wall.at(0), Solid(edge));
  for (const auto& [wall, fill] : walls)
    c.Fill(wall.x0, wall.y0, wall.x1, wall.y1, wall.at(rim), fill);
  for (const auto& [wall, fill] : walls) {
    const Shape inner = wall.at(rim);
    c.Fill(wall.x0, wall.y0, wall.x1, wall.y1, Minus(inner, Shifted(inner, 3, 3)), Solid(kWhite),
           90);
    c.Fill(wall.x0, wall.y0, wall.x1, wall.y1, Minus(inner, Shifted(inner, -3, -3)), Solid(kBlack),
           55);
  }
}

// Smooth noise 0..255: hashed values on a grid of `cell` pixels, blended
// bilinearly in integers.
int ValueNoise(int x, int y, int cell, std::uint32_t seed) {
  const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
  auto v = [&](int i, int j) { return static_cast<int>(Hash(gx + i, gy + j, seed) % 256); };
  const int top = v(0, 0) * (cell - fx) + v(1, 0) * fx;
  const int bottom = v(0, 1) * (cell - fx) + v(1, 1) * fx;
  return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// Textures. All take their variation from Hash, never from a clock or rand().
Paint Speckled(Rgb base, int amount, std::uint32_t seed) {
  return [=](int x, int y) {
    const int n =
        static_cast<int>(Hash(x, y, seed) % static_cast<std::uint32_t>(2 * amount + 1)) - amount;
    return Shade(base, n);
  };
}

// Leafy: soft blotches in light and dark, with fine speckle.
Paint Leaves(Rgb base, std::uint32_t seed) {
  return [=](int x, int y) {
    const int blot = (ValueNoise(x, y, 6, seed) - 128) / 3;
    const int fine = static_cast<int>(Hash(x, y, seed + 1) % 17) - 8;
    return Shade(base, blot + fine);
  };
}

// Courses of bricks `w` x `h` with `mortar` joints, every other course offset.
Paint Bricks(Rgb brick, Rgb mortar, int w, int h, int spread, std::uint32_t seed) {
  return [=](int x, int y) {
    const int course = y / h;
    const int shifted = x + (course % 2) * (w / 2);
    if (y % h < 2 || shifted % w < 2) return mortar;
    const int tone = static_cast<int>(Hash(shifted / w, course, seed) %
                                      static_cast<std::uint32_t>(2 * spread + 1)) -
                     spread;
    const int grain = static_cast<int>(Hash(x, y, seed + 7) % 13) - 6;
    return Shade(brick, tone + grain);
  };
}

Paint Water(Rgb base) {
  return [=](int x, int y) {
    const int wave = (x + ((y / 3) % 8) * 3) % 26;
    if ((y % 9 == 0 || y % 9 == 1) && wave < 12) return Shade(base, 70);
    return Shade(base, (y % 9) * 4 - 16);
  };
}

Paint Planks(Rgb base, std::uint32_t seed) {
  return [=](int x, int y) {
    const int plank = (x + y / 40 * 7) / 15;
    if ((x + y / 40 * 7) % 15 == 0) return Shade(base, -80);
    const int tone = static_cast<int>(Hash(plank, y / 40, seed) % 31) - 15;
    const int grain = ((x * 7 + y / 3 + plank * 5) % 11 == 0) ? -25 : 0;
    return Shade(base, tone + grain);
  };
}

Paint Ice(Rgb base) {
  return [=](int x, int y) {
    const int s = (x + y) % 23;
    if (s < 3) return Shade(base, 80);
    if ((x - y + 900) % 37 < 2) return Shade(base, 45);
    return Shade(base, ((x * 3 + y) % 41) / 4 - 5);
  };
}

Paint Lava(std::uint32_t seed) {
  return [=](int x, int y) {
    const int n = (ValueNoise(x, y, 14, seed) * 2 + ValueNoise(x, y, 5, seed + 1)) / 3;
    const Rgb hot{255, 222, 80}, mid{246, 126, 26}, dark{196, 52, 22};
    return n < 128 ? Mix(dark, mid, n * 2) : Mix(mid, hot, (n - 128) * 2);
  };
}

// Grey blocks of stone for a castle, each a shade of its own.
Paint Stones(Rgb base, std::uint32_t seed) {
  return Bricks(base, Shade(base, -90), 30, 15, 22, seed);
}

// A small five-petal flower, for decorating walls.
void Flower(Canvas& c, double cx, double cy, double r, Rgb petal) {
  const double k[5][2] = {{0, -1}, {0.95, -0.31}, {0.59, 0.81}, {-0.59, 0.81}, {-0.95, -0.31}};
  for (const auto& v : k)
    c.Fill(int(cx - 2 * r), int(cy - 2 * r), int(cx + 2 * r) + 2, int(cy + 2 * r) + 2,
           Circle(cx + v[0] * r * 0.9, cy + v[1] * r * 0.9, r * 0.55), Solid(petal));
  c.Fill(int(cx - r), int(cy - r), int(cx + r) + 2, int(cy + r) + 2, Circle(cx, cy, r * 0.45),
         Solid(Rgb{250, 200, 40}));
}

struct LevelPlan {
  Look look;
  double frameThickness;
  std::vector<Wall> walls;
  std::function<void(Canvas&)> decorate;  // drawn last, on walls only
};

LevelPlan Plan(int level) {
  switch (level) {
    case 1: {  // Meadow: an open field inside a flowered hedge.
      LevelPlan p{{Rgb{30, 96, 36}, Leaves(Rgb{92, 170, 70}, 11), Leaves(Rgb{92, 170, 70}, 12)},
                  22,
                  {},
                  nullptr};
      p.decorate = [](Canvas& c) {
        const Rgb petals[] = {{255, 236, 120}, {250, 140, 170}, {200, 170, 250}, {255, 190, 90}};
        int i = 0;
        for (int x = 40; x <= 660; x += 44, ++i) {
          Flower(c, x, 11, 5, petals[i % 4]);
          Flower(c, x + 22, 439, 5, petals[(i + 2) % 4]);
        }
        for (int y = 60; y <= 400; y += 44, ++i) {
          Flower(c, 11, y, 5, petals[i % 4]);
          Flower(c, 689, y, 5, petals[(i + 1) % 4]);
        }
      };
      return p;
    }
    case 2: {  // Pond: water all round and lily pads to steer round.
      static const double pads[][3] = {{165, 118, 30}, {535, 118, 30}, {165, 332, 30},
                                       {535, 332, 30}, {350, 96, 18},  {350, 354, 18}};
      LevelPlan p{{Rgb{18, 78, 136}, Leaves(Rgb{96, 178, 74}, 21), Water(Rgb{62, 140, 210})},
                  18,
                  {},
                  nullptr};
      for (const auto& d : pads) p.walls.push_back(Disc(d[0], d[1], d[2]));
      p.decorate = [](Canvas& c) {
        int i = 0;
        for (const auto& d : pads) {
          const double cx = d[0], cy = d[1], r = d[2] - 4;
          const Rgb vein{52, 122, 46};
          for (int a = 0; a < 8; ++a) {
            static const double dir[8][2] = {{1, 0},  {0.71, 0.71},   {0, 1},  {-0.71, 0.71},
                                             {-1, 0}, {-0.71, -0.71}, {0, -1}, {0.71, -0.71}};
            c.Fill(int(cx - r), int(cy - r), int(cx + r) + 2, int(cy + r) + 2,
                   Capsule(cx, cy, cx + dir[a][0] * r * 0.8, cy + dir[a][1] * r * 0.8, 0.9),
                   Solid(vein), 150);
          }
          if (i++ % 3 == 0) Flower(c, cx + r * 0.25, cy - r * 0.2, r * 0.32, Rgb{246, 150, 190});
        }
      };
      return p;
    }
    case 3:  // Garden: a wooden fence and rows of hedges.
      return {{Rgb{22, 70, 30}, Leaves(Rgb{46, 130, 54}, 31), Planks(Rgb{184, 132, 80}, 32)},
              18,
              {Block(130, 92, 570, 118, 13), Block(130, 332, 570, 358, 13), Disc(82, 225, 26),
               Disc(618, 225, 26)},
              [](Canvas& c) {
                const Rgb petals[] = {{250, 120, 140}, {255, 226, 96}, {190, 150, 250}};
                for (int i = 0; i < 10; ++i) Flower(c, 152 + i * 44, 105, 4.5, petals[i % 3]);
                for (int i = 0; i < 9; ++i) Flower(c, 174 + i * 44, 345, 4.5, petals[(i + 1) % 3]);
                Flower(c, 82, 225, 7, Rgb{250, 120, 140});
                Flower(c, 618, 225, 7, Rgb{255, 226, 96});
              }};
    case 4: {  // Forest: tree tops seen from above.
      static const double trees[][3] = {{100, 96, 28},  {240, 72, 22},  {380, 100, 26},
                                        {530, 78, 24},  {635, 130, 26}, {95, 330, 26},
                                        {210, 246, 24}, {300, 372, 28}, {455, 325, 30},
                                        {600, 356, 28}, {655, 262, 20}, {245, 160, 18}};
      LevelPlan p{{Rgb{24, 74, 30}, Leaves(Rgb{50, 128, 52}, 41), Planks(Rgb{128, 86, 50}, 42)},
                  18,
                  {},
                  nullptr};
      for (const auto& t : trees) p.walls.push_back(Disc(t[0], t[1], t[2]));
      p.decorate = [](Canvas& c) {
        for (const auto& t : trees) {
          const double cx = t[0], cy = t[1], r = t[2] - 3;
          const Shape crown = Circle(cx, cy, r);
          const int x0 = int(cx - r) - 1, y0 = int(cy - r) - 1, x1 = int(cx + r) + 2,
                    y1 = int(cy + r) + 2;
          const double blobs[][3] = {
              {-0.35, -0.3, 0.5}, {0.3, -0.35, 0.42}, {-0.1, 0.3, 0.45}, {0.4, 0.25, 0.35}};
          for (const auto& b : blobs) {
            const Shape blob = Circle(cx + b[0] * r, cy + b[1] * r, b[2] * r);
            c.Fill(
                x0, y0, x1, y1,
                [crown, blob](double x, double y) { return crown(x, y) && blob(x, y); },
                Leaves(Rgb{96, 170, 70}, 43), 130);
          }
        }
      };
      return p;
    }
    case 5:  // Bricks: walls that reach in from the border.
      return {
          {Rgb{92, 34, 24}, Bricks(Rgb{180, 72, 50}, Rgb{214, 198, 176}, 24, 12, 14, 51),
           Bricks(Rgb{150, 60, 44}, Rgb{206, 190, 168}, 24, 12, 14, 52)},
          18,
          {Block(160, 10, 184, 165, 5), Block(520, 10, 544, 150, 5), Block(280, 288, 304, 440, 5),
           Block(440, 280, 464, 440, 5), Block(10, 214, 112, 238, 5), Block(586, 292, 690, 316, 5),
           Block(300, 70, 400, 94, 5)},
          nullptr};
    case 6:  // Ice: crystals and icicles.
      return {{Rgb{40, 96, 160}, Ice(Rgb{150, 204, 238}), Ice(Rgb{118, 178, 226})},
              18,
              {Diamond(150, 110, 44, 32), Diamond(560, 106, 44, 32), Diamond(150, 342, 44, 32),
               Diamond(560, 344, 44, 32), Diamond(355, 345, 34, 34), Diamond(250, 225, 30, 42),
               Diamond(262, 18, 14, 70), Diamond(448, 18, 14, 62), Diamond(262, 432, 14, 62),
               Diamond(448, 432, 14, 70), Diamond(682, 225, 60, 14)},
              nullptr};
    case 7:  // Volcano: pools of lava in dark rock.
      return {{Rgb{58, 30, 24}, Lava(71), Speckled(Rgb{78, 66, 64}, 18, 72), 5},
              18,
              {Oval(128, 108, 70, 46), Oval(330, 78, 56, 36), Oval(565, 108, 62, 40),
               Oval(132, 342, 60, 52), Oval(335, 365, 72, 42), Oval(565, 352, 72, 46),
               Oval(205, 225, 30, 34), Disc(470, 268, 22), Oval(655, 230, 30, 38)},
              nullptr};
    case 8:  // Castle: rooms joined by wide gates, towers on the wall ends.
    default: {
      LevelPlan p{
          {Rgb{44, 44, 56}, Stones(Rgb{150, 150, 162}, 81), Stones(Rgb{128, 128, 140}, 82)},
          18,
          {Block(200, 10, 224, 150, 3), Block(200, 300, 224, 440, 3), Block(476, 10, 500, 140, 3),
           Block(476, 290, 500, 440, 3), Block(10, 213, 104, 237, 3), Disc(212, 150, 17),
           Disc(212, 300, 17), Disc(488, 140, 17), Disc(488, 290, 17), Disc(350, 92, 26),
           Disc(350, 360, 26), Disc(104, 225, 17), Disc(604, 100, 22), Disc(604, 350, 22)},
          nullptr};
      return p;
    }
  }
}

void DrawPlan(Canvas& c, const LevelPlan& plan) {
  std::vector<std::pair<Wall, Paint>> walls{{Frame(plan.frameThickness, 26), plan.look.frameFill}};
  for (const Wall& w : plan.walls) walls.emplace_back(w, plan.look.fill);
  DrawWalls(c, walls, plan.look.edge, plan.look.rim);
  if (plan.decorate) plan.decorate(c);
}

// The worm's first seconds must run on white; a layout that breaks this is a
// mistake in this file, caught before anything is written.
void RequireWhite(const Canvas& c, int x0, int y0, int x1, int y1, const char* what) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (c.Get(x, y) != kWhite)
        throw std::logic_error(std::string(what) + ": start lane not white");
}

}  // namespace

Canvas MakeLevel(int level) {
  Canvas c(kPictureWidth, kPictureHeight, kWhite);
  DrawPlan(c, Plan(level));
  RequireWhite(c, kSoloStartX - 20, kSoloStartY - 15, kSoloStartX + 200, kSoloStartY + 15, "level");
  return c;
}

Canvas MakeDuelArena() {
  Canvas c(kPictureWidth, kPictureHeight, kWhite);
  // Drawn whole, then the left half is mirrored onto the right, so that both
  // players meet the same arena pixel for pixel.
  LevelPlan plan{{Rgb{52, 30, 96}, Speckled(Rgb{238, 178, 48}, 10, 91),
                  [](int x, int y) {
                    const bool check = ((x / 12) + (y / 12)) % 2 == 0;
                    return check ? Rgb{118, 78, 178} : Rgb{96, 60, 156};
                  }},
                 18,
                 {Disc(170, 112, 30), Disc(170, 338, 30), Diamond(349.5, 70, 40, 26),
                  Diamond(349.5, 380, 40, 26), Block(10, 207, 66, 243, 8)},
                 nullptr};
  DrawPlan(c, plan);
  c.MirrorLeftToRight();
  RequireWhite(c, 90, kDuelStartY - 12, kPictureWidth - 91, kDuelStartY + 12, "duel arena");
  return c;
}
