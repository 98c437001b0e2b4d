// The pictures in data/: their format, the white start lanes of the arenas,
// the fairness of the duel arena and the absence of the window's see-through
// colour.
#include <gtest/gtest.h>

#include <string>

#include "PlayForm.h"
#include "Worm.h"
#include "data/DataFiles.h"

namespace {

constexpr int kWidth = 700, kHeight = 450;  // the arena box, so nothing is stretched

class PictureFormatTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureFormatTest, IsAnUncompressed24BitBottomUpBmpOfTheArenaSize) {
  const std::string path = datafiles::DataPath(GetParam());
  const auto bytes = datafiles::ReadAll(path);
  const auto p = datafiles::ReadBmp(path);
  ASSERT_TRUE(p) << path;
  EXPECT_EQ(p->headerSize, 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(p->width, kWidth);
  EXPECT_EQ(p->height, kHeight);  // positive: rows stored bottom-up
  EXPECT_EQ(p->planes, 1);
  EXPECT_EQ(p->bitsPerPixel, 24);
  EXPECT_EQ(p->compression, 0u);
  const std::size_t rowBytes = (kWidth * 3 + 3) / 4 * 4;
  EXPECT_EQ(p->dataOffset, 54u);
  EXPECT_EQ(p->fileSize, bytes.size());
  EXPECT_EQ(bytes.size(), 54 + rowBytes * kHeight);
}

TEST_P(PictureFormatTest, HasNoFuchsiaWhichWouldBeAHoleInTheWindow) {
  const auto p = datafiles::ReadBmp(datafiles::DataPath(GetParam()));
  ASSERT_TRUE(p);
  int holes = 0;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) holes += p->IsColour(x, y, 255, 0, 255);
  EXPECT_EQ(holes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllPictures, PictureFormatTest,
    ::testing::Values("Start.bmp", "Level01.bmp", "Level02.bmp", "Level03.bmp", "Level04.bmp",
                      "Level05.bmp", "Level06.bmp", "Level07.bmp", "Level08.bmp", "Level1.bmp",
                      "Cerveny.bmp", "Modry.bmp", "Remiza.bmp"),
    [](const auto& param) {
      return std::string(param.param).substr(0, std::string(param.param).size() - 4);
    });

// Counts the pixels that are not white in a band `halfWidth` rows either side
// of row y, from column x0 to x1 inclusive (either order).
int Obstacles(const datafiles::Picture& p, int x0, int x1, int y, int halfWidth) {
  if (x0 > x1) std::swap(x0, x1);
  int found = 0;
  for (int row = y - halfWidth; row <= y + halfWidth; ++row)
    for (int x = x0; x <= x1; ++x) found += !p.IsWhite(x, row);
  return found;
}

// The worm's trail is 3 pixels wide and its cross sits 2 pixels behind the
// head, so a lane of 3 rows either side of the line of travel, starting 2
// pixels behind the start cell, covers it. 150 pixels are 3 seconds of travel.
constexpr int kLane = 3, kBehind = 2, kAhead = 150;

// A start cell in picture pixels: the form shows the arena picture
// unstretched in its arena box, so a window cell lies the box's top left
// corner away from the picture's.
constexpr int PictureX(const StartCell& c) {
  return c.x - TPlayForm::kArenaBounds.left;
}
constexpr int PictureY(const StartCell& c) {
  return c.y - TPlayForm::kArenaBounds.top;
}
constexpr int kSoloStartX = PictureX(kSoloStart);
constexpr int kSoloStartY = PictureY(kSoloStart);
static_assert(kWidth == TPlayForm::kArenaBounds.width && kHeight == TPlayForm::kArenaBounds.height,
              "the pictures are the size of the arena box");
static_assert(kSoloStart.heading == 0.0, "the lane checked runs to the right");

class LevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelTest, StartPointAndTheFirstSecondsToItsRightAreWhite) {
  const auto p = datafiles::ReadBmp(datafiles::DataPath(GetParam()));
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->IsWhite(kSoloStartX, kSoloStartY));
  EXPECT_EQ(Obstacles(*p, kSoloStartX - kBehind, kSoloStartX + kAhead, kSoloStartY, kLane), 0);
}

INSTANTIATE_TEST_SUITE_P(SoloLevels, LevelTest,
                         ::testing::Values("Level01.bmp", "Level02.bmp", "Level03.bmp",
                                           "Level04.bmp", "Level05.bmp", "Level06.bmp",
                                           "Level07.bmp", "Level08.bmp"),
                         [](const auto& param) { return std::string(param.param).substr(0, 7); });

TEST(DuelArenaTest, BothStartCellsAndTheirLinesOfTravelAreWhite) {
  const auto p = datafiles::ReadBmp(datafiles::DataPath("Level1.bmp"));
  ASSERT_TRUE(p);
  // Red heads right, blue left.
  static_assert(kRedStart.heading == 0.0 && kBlueStart.heading > 3.14 && kBlueStart.heading < 3.15);
  const int redX = PictureX(kRedStart), blueX = PictureX(kBlueStart);
  EXPECT_TRUE(p->IsWhite(redX, PictureY(kRedStart)));
  EXPECT_TRUE(p->IsWhite(blueX, PictureY(kBlueStart)));
  EXPECT_EQ(Obstacles(*p, redX - kBehind, redX + kAhead, PictureY(kRedStart), kLane), 0) << "red";
  EXPECT_EQ(Obstacles(*p, blueX + kBehind, blueX - kAhead, PictureY(kBlueStart), kLane), 0)
      << "blue";
}

TEST(DuelArenaTest, IsTheSameSeenFromEitherSide) {
  const auto p = datafiles::ReadBmp(datafiles::DataPath("Level1.bmp"));
  ASSERT_TRUE(p);
  int differences = 0;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width / 2; ++x) {
      const std::uint8_t* a = &p->rgb[(static_cast<std::size_t>(y) * p->width + x) * 3];
      const std::uint8_t* b =
          &p->rgb[(static_cast<std::size_t>(y) * p->width + (p->width - 1 - x)) * 3];
      differences += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  EXPECT_EQ(differences, 0);
}

}  // namespace
