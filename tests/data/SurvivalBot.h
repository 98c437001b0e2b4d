// A simple deterministic player for the single-player arenas: it reads the
// window surface as the worm's crash test does and steers. It proves that a
// level can be survived for its whole time; it plays no better than a careful
// human.
//
// The worm runs straight for as long as the look-ahead finds a way on from
// there, so its trail cuts the arena into few large parts and never spirals
// inwards from the open. Only then it turns: to the side where a way on is
// found, into the larger free region, towards the more open space.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Worm.h"
#include "toolkit/image/Surface.h"

namespace survival {

constexpr int kSegment = 8;    // ticks one steering choice is held in the look-ahead
constexpr int kSegments = 12;  // look-ahead of 96 ticks: room to turn round
constexpr int kClearance = 4;  // free pixels wanted on either side of the path
constexpr int kCell = 8;       // the room count works in cells of 8 x 8 pixels

// Where the worm would be after some simulated ticks.
struct Probe {
  double x, y, heading, speed;
  int cellX, cellY;
};

inline bool Free(const tk::Surface& s, int x, int y) {
  const auto c = s.ReadPixel(x, y);
  return c && *c == tk::clWhite;
}

// One simulated tick turning by `turn` (-1 left, 0, +1 right), with the
// motion of StepWorm. False when the worm would crash, or (with `sides`) pass
// closer to an obstacle than the clearance.
inline bool Advance(const tk::Surface& s, Probe& p, int turn, bool sides) {
  p.heading = p.heading + turn * kTurnPerTick;
  const double dx = std::cos(p.heading), dy = std::sin(p.heading);
  p.x = p.x + dx * p.speed;
  p.y = p.y + dy * p.speed;
  const int rx = RoundHalfEven(p.x), ry = RoundHalfEven(p.y);
  if (rx != p.cellX || ry != p.cellY) {
    if (!Free(s, rx, ry)) return false;
    p.cellX = rx;
    p.cellY = ry;
  }
  if (sides) {
    for (int k = 1; k <= kClearance; ++k) {
      if (!Free(s, RoundHalfEven(p.x - dy * k), RoundHalfEven(p.y + dx * k))) return false;
      if (!Free(s, RoundHalfEven(p.x + dy * k), RoundHalfEven(p.y - dx * k))) return false;
    }
  }
  return true;
}

// Ticks survived (at most the rest of the look-ahead) by the best continuation
// from segment `segment` on. Tries going on as before first, so a clear path
// is found quickly; `budget` bounds the work per decision.
inline int SafeTicks(const tk::Surface& s, const Probe& p, int segment, int last, int& budget) {
  if (segment == kSegments) return 0;
  int best = 0;
  const int order[3] = {last, last == 0 ? -1 : 0, last == 1 ? -1 : 1};
  for (int turn : order) {
    if (budget-- <= 0) break;
    Probe q = p;
    int ticks = 0;
    while (ticks < kSegment && Advance(s, q, turn, true)) ++ticks;
    if (ticks == kSegment) ticks += SafeTicks(s, q, segment + 1, turn, budget);
    best = std::max(best, ticks);
    if (best == (kSegments - segment) * kSegment) break;
  }
  return best;
}

// Free pixels straight ahead of `p` along a ray turned by `angle`, up to `range`.
inline int FreeRun(const tk::Surface& s, const Probe& p, double angle, int range) {
  const double dx = std::cos(p.heading + angle), dy = std::sin(p.heading + angle);
  int d = 2;
  while (d < range && Free(s, RoundHalfEven(p.x + dx * d), RoundHalfEven(p.y + dy * d))) ++d;
  return d;
}

// How open the space in front of `p` is: a fan of rays.
inline double Openness(const tk::Surface& s, const Probe& p) {
  constexpr double kAngles[] = {-1.0, -0.5, 0.0, 0.5, 1.0};
  constexpr double kWeights[] = {0.5, 1.0, 1.5, 1.0, 0.5};
  double score = 0;
  for (int i = 0; i < 5; ++i) score += kWeights[i] * FreeRun(s, p, kAngles[i], 300);
  return score;
}

// The free room of the surface in cells of kCell x kCell pixels, split into
// the regions that a worm could pass between.
class RoomMap {
 public:
  explicit RoomMap(const tk::Surface& s)
      : width_(s.Width() / kCell),
        height_(s.Height() / kCell),
        size_(static_cast<std::size_t>(width_) * height_, 0) {
    std::vector<std::uint8_t> open(size_.size(), 0);
    for (int cy = 0; cy < height_; ++cy)
      for (int cx = 0; cx < width_; ++cx) open[cy * width_ + cx] = FreeCell(s, cx, cy);
    std::vector<int> region;
    std::vector<std::uint8_t> seen(size_.size(), 0);
    for (std::size_t first = 0; first < size_.size(); ++first) {
      if (!open[first] || seen[first]) continue;
      region.assign(1, static_cast<int>(first));
      seen[first] = 1;
      for (std::size_t head = 0; head < region.size(); ++head) {
        const int cx = region[head] % width_, cy = region[head] / width_;
        const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= width_ || n[1] >= height_) continue;
          const int i = n[1] * width_ + n[0];
          if (open[i] && !seen[i]) {
            seen[i] = 1;
            region.push_back(i);
          }
        }
      }
      for (int i : region) size_[i] = static_cast<int>(region.size());
    }
  }

  // The size of the region at pixel (x, y). The worm's own head blocks the
  // cell it is in, so a blocked cell takes the largest region next to it.
  int At(int x, int y) const {
    const int cx = x / kCell, cy = y / kCell;
    if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return 0;
    if (size_[cy * width_ + cx]) return size_[cy * width_ + cx];
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = cx + dx, ny = cy + dy;
        if (nx >= 0 && ny >= 0 && nx < width_ && ny < height_)
          best = std::max(best, size_[ny * width_ + nx]);
      }
    return best;
  }

 private:
  static bool FreeCell(const tk::Surface& s, int cx, int cy) {
    // A trail is 3 pixels wide, so a lattice of every other pixel finds it.
    for (int dy = 0; dy < kCell; dy += 2)
      for (int dx = 0; dx < kCell; dx += 2)
        if (!Free(s, cx * kCell + dx, cy * kCell + dy)) return false;
    return true;
  }
  int width_, height_;
  std::vector<int> size_;
};

// The steering key to hold for the next tick: vk::Left, vk::Right, or 0 for none.
inline int ChooseKey(const tk::Surface& surface, const Worm& worm) {
  const int turns[3] = {0, -1, 1};
  const int horizon = kSegment * kSegments;
  int safe[3];
  Probe probes[3];
  for (int i = 0; i < 3; ++i) {
    Probe p{worm.X, worm.Y, worm.Heading, worm.Speed, worm.CellX, worm.CellY};
    int ticks = 0;
    // The first ticks run right next to the worm's own fresh trail, so only
    // the crash test itself applies to them.
    while (ticks < kSegment && Advance(surface, p, turns[i], ticks >= 3)) ++ticks;
    int budget = 300;
    safe[i] = ticks == kSegment ? ticks + SafeTicks(surface, p, 1, turns[i], budget) : ticks;
    probes[i] = p;
    if (i == 0 && safe[0] == horizon) return 0;
  }
  const RoomMap rooms(surface);
  int room[3];
  double open[3];
  for (int i = 0; i < 3; ++i) {
    room[i] = rooms.At(probes[i].cellX, probes[i].cellY);
    open[i] = Openness(surface, probes[i]);
  }
  auto better = [&](int a, int b) {
    if (safe[a] != safe[b]) return safe[a] > safe[b];
    if (room[a] != room[b]) return room[a] > room[b];
    return open[a] > open[b];
  };
  int best = 0;
  for (int i = 1; i < 3; ++i)
    if (better(i, best)) best = i;
  return turns[best] < 0 ? vk::Left : turns[best] > 0 ? vk::Right : 0;
}

}  // namespace survival
