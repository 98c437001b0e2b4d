// The programs' icons: the worms of the pictures on a rounded tile of sky and
// grass. Each icon is drawn once at 768 x 768 and shrunk by a whole factor, so
// that every size shows the same drawing.
#include <cstddef>
#include <stdexcept>

#include "DataGen.h"

namespace {

constexpr int kMaster = 768;
const Rgb kRed{226, 30, 30};
const Rgb kBlue{30, 70, 226};

// The tile's outline; the corners outside it are transparent.
Shape Tile() {
  return RoundRect(32, 32, kMaster - 32, kMaster - 32, 150);
}

Canvas Draw(const std::string& program) {
  Canvas c(kMaster, kMaster, kWhite);
  c.FillRect(0, 0, kMaster, kMaster,
             VerticalGradient(0, Rgb{82, 156, 230}, kMaster, Rgb{200, 234, 252}));
  DrawCloud(c, 130, 190, 2.6);
  const Paint grass = [](int x, int y) {
    const int blade = static_cast<int>(Hash(x / 4, y / 8, 5) % 24) - 12;
    return Shade(Mix(Rgb{112, 196, 74}, Rgb{52, 140, 50}, (y - 560) * 2), blade);
  };
  c.Fill(0, 520, kMaster, kMaster, Ellipse(384, 980, 700, 430), grass);
  if (program == "tolvar") {
    DrawWorm(c, 150, 470, 6, +1, kRed, 0, false, 6.5);
  } else if (program == "tolvarduo") {
    DrawWorm(c, 110, 330, 6, +1, kRed, 0, false, 4.6);
    DrawWorm(c, 658, 560, 6, -1, kBlue, 120, false, 4.6);
  } else {
    throw std::invalid_argument("no icon for " + program);
  }
  // A dark blue rim, as round the panel of the title picture.
  c.Fill(0, 0, kMaster, kMaster, Minus(Tile(), RoundRect(52, 52, kMaster - 52, kMaster - 52, 130)),
         Solid(Rgb{40, 74, 140}));
  return c;
}

}  // namespace

std::vector<std::uint8_t> MakeIcon(const std::string& program, int size) {
  if (size <= 0 || kMaster % size != 0) throw std::invalid_argument("icon size must divide 768");
  const Canvas picture = Draw(program);
  // Coverage of the tile, read from a white tile painted on black.
  Canvas coverage(kMaster, kMaster, kBlack);
  coverage.Fill(0, 0, kMaster, kMaster, Tile(), Solid(kWhite));

  // Each icon pixel averages a block of f x f, weighted by coverage so that
  // the transparent corners do not darken the rim.
  const int f = kMaster / size;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      long a = 0, r = 0, g = 0, b = 0;
      for (int sy = y * f; sy < (y + 1) * f; ++sy)
        for (int sx = x * f; sx < (x + 1) * f; ++sx) {
          const int w = coverage.Get(sx, sy).r;
          const Rgb p = picture.Get(sx, sy);
          a += w;
          r += w * p.r;
          g += w * p.g;
          b += w * p.b;
        }
      const auto channel = [a](long sum) {
        return static_cast<std::uint8_t>(a ? (sum + a / 2) / a : 0);
      };
      rgba.push_back(channel(r));
      rgba.push_back(channel(g));
      rgba.push_back(channel(b));
      const long n = static_cast<long>(f) * f;
      rgba.push_back(static_cast<std::uint8_t>((a + n / 2) / n));
    }
  }
  return rgba;
}
