// A bench-only autopilot that keeps a worm alive for thousands of ticks on a
// white arena: it crawls along horizontal rows 42 px apart, joined by U-turns
// (the tightest turn is a circle of 20 px radius, so a U-turn moves the worm
// 40 px), turning clockwise and anticlockwise by turns so it never crosses its
// own trail. It only decides which steering key to hold before each step, the
// way a player would, from the worm's own state.
#pragma once

#include <algorithm>
#include <cmath>

#include "Worm.h"

namespace bench {

class LanePilot {
 public:
  // Rows at firstRowY, firstRowY + rowStep, ... (rowStep < 0 goes upwards);
  // the worm turns round once it has passed minX or maxX. `startHeading` is
  // the heading of the first row, as the round set it up.
  LanePilot(double firstRowY, double rowStep, int rows, double minX, double maxX,
            double startHeading)
      : firstRowY_(firstRowY),
        rowStep_(rowStep),
        rows_(rows),
        minX_(minX),
        maxX_(maxX),
        startHeading_(startHeading) {}

  // The pilots of the two games, for the start points the rules use. Each
  // lasts about 3500 ticks before it runs out of rows.
  static LanePilot Solo() { return LanePilot(220, 42, 6, 60, 660, 0.0); }
  static LanePilot DuelRed() { return LanePilot(235, 42, 6, 60, 660, 0.0); }
  static LanePilot DuelBlue() { return LanePilot(235, -42, 6, 60, 660, 3.14159265358); }

  void Reset() { row_ = 0; }

  // -1 to hold the left key, +1 the right key, 0 none.
  int Steer(const Worm& w) {
    const double rowHeading = startHeading_ + (row_ % 2 ? kPi : 0.0);
    const double dir = std::cos(rowHeading);  // +1 right, -1 left
    if (row_ + 1 < rows_ && ((dir > 0 && w.X >= maxX_) || (dir < 0 && w.X <= minX_))) ++row_;
    // The row after the switch: odd rows run the other way.
    const double heading = startHeading_ + (row_ % 2 ? kPi : 0.0);
    const double rowY = firstRowY_ + row_ * rowStep_;
    // Aim back onto the row: a small angle proportional to the offset.
    const double correction = std::clamp(-0.05 * (w.Y - rowY) * std::cos(heading), -0.35, 0.35);
    // Rows alternate between the two headings; the accumulated heading drifts
    // by whole turns of pi only through the U-turns, so compare directly.
    const double diff = heading + correction - w.Heading;
    if (diff > kTurnPerTick / 2) return +1;
    if (diff < -kTurnPerTick / 2) return -1;
    return 0;
  }

  // Sets the pair of steering keys in a key table.
  void Apply(const Worm& w, KeyTableType& keys, int leftKey, int rightKey) {
    const int s = Steer(w);
    keys[leftKey] = s < 0;
    keys[rightKey] = s > 0;
  }

 private:
  static constexpr double kPi = 3.14159265358979323846;
  double firstRowY_;
  double rowStep_;
  int rows_;
  double minX_;
  double maxX_;
  double startHeading_;
  int row_ = 0;
};

}  // namespace bench
