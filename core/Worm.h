// The worm record and the movement step shared by both games.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "toolkit/backend/VirtualKeys.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"

// One worm. Field order and widths are part of the game's definition.
struct Worm {
  double Speed = 0.0;    // pixels per movement tick
  double Heading = 0.0;  // radians, 0 = right, growing clockwise on screen; never wrapped
  double X = 0.0;        // exact position in client pixels
  double Y = 0.0;
  std::int32_t CellX = 0;  // the pixel occupied after the last step
  std::int32_t CellY = 0;
  std::int32_t Score = 0;  // points of the player who steers this worm; the step ignores it
};

// Where a worm starts each round: a cell of the window's client area and a
// heading in radians.
struct StartCell {
  std::int32_t x;
  std::int32_t y;
  double heading;
};
// tolvar's worm starts right of the arena's middle, heading right.
constexpr StartCell kSoloStart{400, 220, 0.0};
// tolvarduo's worms start back to back in the middle: red heading right, blue
// heading left. Blue's heading is this decimal, not pi to full precision: its
// sine is about 9.8e-12, far too small to move it off its row.
constexpr StartCell kRedStart{370, 235, 0.0};
constexpr StartCell kBlueStart{349, 235, 3.14159265358};

// Puts `worm` on `start`, exactly on the cell, at one pixel per tick; the
// score is left alone.
void PlaceWorm(Worm& worm, const StartCell& start);

// A non-owning reference to the rules' crash response: no allocation, no copy.
class CrashResponse {
 public:
  // Takes a callable object (a named lambda, say) that outlives the step.
  template <typename F,
            typename = std::enable_if_t<std::is_class_v<F> && !std::is_same_v<F, CrashResponse>>>
  CrashResponse(F& f)  // NOLINT: implicit on purpose, so a lambda can be passed as is
      : ctx_(static_cast<void*>(&f)), fn_([](void* c) { (*static_cast<F*>(c))(); }) {}
  void operator()() const { fn_(ctx_); }

 private:
  void* ctx_;
  void (*fn_)(void*);
};

// Turn per tick while a steering key is held, in radians.
constexpr double kTurnPerTick = 0.05;
// How far behind the exact position the cross is centred, in pixels.
constexpr double kCrossDistance = 2.0;

// Rounds to the nearest integer, a tie to the even one (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
std::int32_t RoundHalfEven(double v);

// One movement step: steer from `keys`, advance, round to a pixel, crash-test a
// new pixel on `surface` (anything but exact white crashes, and `onCrash` runs
// before the cell is stored), then draw the head and the five-pixel cross in
// `colour`. At most one pixel read and exactly six writes; nothing allocated.
void StepWorm(Worm& worm, const KeyTableType& keys, int leftKey, int rightKey, tk::Color colour,
              tk::Surface& surface, CrashResponse onCrash);
