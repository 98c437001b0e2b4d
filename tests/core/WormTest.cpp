// The worm step: steering, rounding, the crash test and the trail.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "Worm.h"
#include "common/Fixtures.h"
#include "toolkit/image/Surface.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The window as the game shows it: sky blue, with a white 700 x 450 arena.
struct Arena {
  // The white box covers columns 10 to 709 and rows 10 to 459; the sky blue left around it is the
  // border the worm crashes into.
  tk::Surface surface{720, 510, tk::clSkyBlue};
  KeyTableType keys{};
  int crashes = 0;
  Arena() { surface.FillRect({10, 10, 700, 450}, tk::clWhite); }

  // The crash response only counts, so a test can go on stepping after a crash; `keys` keeps its
  // state from one step to the next.
  void Step(Worm& w, tk::Color c = tk::clRed) {
    auto crash = [this] { ++crashes; };
    StepWorm(w, keys, vk::Left, vk::Right, c, surface, crash);
  }
  Pixels Coloured(tk::Color c) const {
    Pixels out;
    for (int y = 0; y < 510; ++y)
      for (int x = 0; x < 720; ++x)
        if (*surface.ReadPixel(x, y) == c) out.insert({x, y});
    return out;
  }
};

// The cell is cut toward zero while a step rounds, so the two agree for certain only when x and y
// are whole numbers.
Worm At(double x, double y, double heading = 0.0, double speed = 1.0) {
  Worm w;
  w.Speed = speed;
  w.Heading = heading;
  w.X = x;
  w.Y = y;
  w.CellX = static_cast<std::int32_t>(x);
  w.CellY = static_cast<std::int32_t>(y);
  return w;
}

TEST(Worm, OneStepRightDrawsHeadAndCross) {
  Arena a;
  Worm w = At(400.0, 220.0);
  a.Step(w);
  EXPECT_EQ(w.X, 401.0);
  EXPECT_EQ(w.Y, 220.0);
  EXPECT_EQ(w.CellX, 401);
  EXPECT_EQ(w.CellY, 220);
  EXPECT_EQ(a.crashes, 0);
  // Comparing the whole window's red pixels also catches strays: the head at 401, and a cross
  // centred two pixels behind it at 399.
  EXPECT_EQ(a.Coloured(tk::clRed),
            (Pixels{{401, 220}, {399, 220}, {400, 220}, {399, 221}, {398, 220}, {399, 219}}));
}

TEST(Worm, RoundsHalfwayValuesToEven) {
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2; values beyond the int range stop at
  // its limits.
  const std::pair<double, int> cases[] = {
      {0.5, 0},     {1.5, 2},     {2.5, 2},         {-0.5, 0},          {-1.5, -2},
      {400.5, 400}, {401.5, 402}, {400.49999, 400}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
  for (const auto& [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
}

TEST(Worm, SteeringKeys) {
  struct Case {
    bool left, right;
    double heading;
  } cases[] = {{false, false, 0.0}, {true, false, -0.05}, {false, true, 0.05}, {true, true, 0.0}};
  for (const auto& c : cases) {
    Arena a;
    a.keys[vk::Left] = c.left;
    a.keys[vk::Right] = c.right;
    Worm w = At(400.0, 220.0);
    a.Step(w);
    EXPECT_DOUBLE_EQ(w.Heading, c.heading) << c.left << c.right;
    // The move uses the heading already turned in this same step.
    EXPECT_EQ(w.X, 400.0 + std::cos(c.heading));
  }
}

TEST(Worm, AnUnchangedCellIsNotTestedAndIsDrawnAgain) {
  Arena a;
  // Each axis moves about 0.35, and 400.35 rounds back to 400. The blue pixel there would count as
  // a crash if the cell were tested.
  Worm w = At(400.0, 220.0, 0.785, 0.5);  // a short diagonal step stays on (400, 220)
  a.surface.WritePixel(400, 220, tk::clBlue);
  a.Step(w);
  EXPECT_EQ(a.crashes, 0);
  EXPECT_EQ(w.CellX, 400);
  EXPECT_EQ(w.CellY, 220);
  EXPECT_EQ(*a.surface.ReadPixel(400, 220), tk::clRed);
}

TEST(Worm, CrashesOnTheFirstPixelOfTheBorderBeforeStoringTheCell) {
  Arena a;
  Worm w = At(709.0, 100.0);
  int cellAtCrash = 0;
  tk::Color headAtCrash;
  auto crash = [&] {
    cellAtCrash = w.CellX;
    headAtCrash = *a.surface.ReadPixel(710, 100);
  };
  StepWorm(w, a.keys, vk::Left, vk::Right, tk::clRed, a.surface, crash);
  EXPECT_EQ(cellAtCrash, 709);
  EXPECT_EQ(headAtCrash, tk::clSkyBlue);
  // The step goes on after the response: cell stored, head drawn over the border.
  EXPECT_EQ(w.CellX, 710);
  EXPECT_EQ(*a.surface.ReadPixel(710, 100), tk::clRed);
}

TEST(Worm, LeavingTheWindowCrashes) {
  // With no coloured pixel anywhere, only leaving the surface can cause a crash.
  tk::Surface allWhite(720, 510, tk::clWhite);
  KeyTableType keys{};
  int crashes = 0;
  auto crash = [&] { ++crashes; };
  Worm w = At(719.0, 100.0);
  StepWorm(w, keys, vk::Left, vk::Right, tk::clRed, allWhite, crash);
  EXPECT_EQ(crashes, 1);
  // Rows grow downwards, so this heading leads up from row 0 to row -1.
  w = At(100.0, 0.0, -M_PI / 2);
  StepWorm(w, keys, vk::Left, vk::Right, tk::clRed, allWhite, crash);
  EXPECT_EQ(crashes, 2);
}

TEST(Worm, NeverRunsIntoItsOwnTrailGoingStraight) {
  Arena a;
  Worm w = At(20.0, 200.0);
  // 600 steps end at column 620, well short of the border at 710.
  for (int i = 0; i < 600; ++i) a.Step(w);
  EXPECT_EQ(a.crashes, 0);
}

TEST(Worm, CirclingComesRoundOntoItsOwnTrail) {
  Arena a;
  Worm w = At(300.0, 220.0);
  a.keys[vk::Right] = 1;
  int ticks = 0;
  while (a.crashes == 0 && ticks < 1000) {
    a.Step(w);
    ++ticks;
  }
  // A full turn takes 2 pi / 0.05, about 126 ticks; the trail's width lets the head touch it a
  // little sooner.
  EXPECT_GE(ticks, 118);
  EXPECT_LE(ticks, 126);
}

TEST(Worm, AHeadingFarBeyondTwoPiIsUsedAsItIs) {
  Arena a;
  Worm w = At(300.0, 220.0, 100 * M_PI + M_PI / 2);  // pointing down after 50 turns
  a.Step(w);
  EXPECT_EQ(w.CellX, 300);
  EXPECT_EQ(w.CellY, 221);
  // Exact equality fails if the step wraps the heading into one turn.
  EXPECT_EQ(w.Heading, 100 * M_PI + M_PI / 2);
}

}  // namespace
