// The per-tick worm step: steering, motion, crash test and trail.
#include "Worm.h"

#include <cmath>
#include <limits>

void PlaceWorm(Worm& worm, const StartCell& start) {
  worm.Speed = 1.0;
  worm.Heading = start.heading;
  worm.CellX = start.x;
  worm.CellY = start.y;
  worm.X = start.x;
  worm.Y = start.y;
}

std::int32_t RoundHalfEven(double v) {
  // nearbyint rounds in the current mode, which the games never change from
  // round-to-nearest-even. Clamp first so a wild value cannot overflow the cast.
  const double r = std::nearbyint(v);
  if (!(r > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(r < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

void StepWorm(Worm& worm, const KeyTableType& keys, int leftKey, int rightKey, tk::Color colour,
              tk::Surface& surface, CrashResponse onCrash) {
  // Both keys held: both turns happen, left first, and cancel out.
  if (keys[leftKey]) worm.Heading = worm.Heading - kTurnPerTick;
  if (keys[rightKey]) worm.Heading = worm.Heading + kTurnPerTick;

  worm.X = worm.X + std::cos(worm.Heading) * worm.Speed;
  worm.Y = worm.Y + std::sin(worm.Heading) * worm.Speed;

  const std::int32_t rx = RoundHalfEven(worm.X);
  const std::int32_t ry = RoundHalfEven(worm.Y);

  // Only a newly entered pixel is tested; a worm never crashes into the pixel it
  // already holds. A point that cannot be read counts as an obstacle.
  if (rx != worm.CellX || ry != worm.CellY) {
    const auto seen = surface.ReadPixel(rx, ry);
    if (!seen || *seen != tk::clWhite) onCrash();
  }

  worm.CellX = rx;
  worm.CellY = ry;
  surface.WritePixel(rx, ry, colour);

  const std::int32_t cx = RoundHalfEven(worm.X - kCrossDistance * std::cos(worm.Heading));
  const std::int32_t cy = RoundHalfEven(worm.Y - kCrossDistance * std::sin(worm.Heading));
  surface.WritePixel(cx, cy, colour);
  surface.WritePixel(cx + 1, cy, colour);
  surface.WritePixel(cx, cy + 1, colour);
  surface.WritePixel(cx - 1, cy, colour);
  surface.WritePixel(cx, cy - 1, colour);
}
