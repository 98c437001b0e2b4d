// tolvarduo's rules, played on the headless backend with the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Form1.h"
#include "common/Fixtures.h"

namespace {

using Mode = tk::MediaPlayer::Mode;

// Arenas: all white, or with a wall column (picture x) in front of one worm.
enum class Walls { None, BeforeRed, BeforeBlue };

// Replaces the arena file, so it has to run before the key that loads it. The arena sits 10 pixels
// into the window: picture column 450 is window x 460, which red reaches from 370 on tick 90, and
// column 250 is window x 260, which blue reaches from 349 on tick 89. With no wall, -1 matches no
// column.
void WriteArena(Walls walls) {
  const int wall = walls == Walls::BeforeRed ? 450 : walls == Walls::BeforeBlue ? 250 : -1;
  fixture::WriteFile("Level1.bmp", fixture::Bmp24(700, 450, [wall](int x, int) {
                       return x == wall ? tk::Color{0, 100, 0} : tk::clWhite;
                     }));
}

// Holds one game in its own folder. The folder is declared first, so it is destroyed after the
// game that uses its files. Some tests call SetUp again to get a fresh game for each case.
struct Duel : ::testing::Test {
  fixture::WorkDir dir;
  std::unique_ptr<fixture::Game<duel::TForm1>> game;

  void SetUp() override {
    fixture::WriteGameFiles();
    // The game files are written before the form is built, so they are there from its first
    // moment.
    game = std::make_unique<fixture::Game<duel::TForm1>>(tk::Screen{1024, 768}, "tolvarduo");
  }
  // Looks the game up on each call, so it stays right after SetUp has replaced the game.
  fixture::Game<duel::TForm1>& g() { return *game; }
  duel::TForm1& f() { return **game; }
  std::string Score() { return f().SpeedButton3.Caption(); }
  // Runs the round until it ends; returns the ticks it lasted.
  int PlayOut() {
    int ticks = 0;
    // The cap of 10000 ticks, 200 seconds of virtual time, keeps a round that never ends from
    // hanging the test.
    while (f().Timer1.Enabled() && ticks < 10000) {
      g().Advance(20);
      ++ticks;
    }
    return ticks;
  }
};

// The real-window tests look for tolvarduo's controls where layout.sh says.
TEST_F(Duel, TheRealWindowTestsFindEachControlWhereTheFormPutsIt) {
  const auto at = [](const tk::Control& c) { return fixture::LayoutControl{c.Bounds(), true}; };
  const std::map<std::string, fixture::LayoutControl> controls = {
      {"NEW_GAME", at(f().SpeedButton1)},    {"START", at(f().SpeedButton6)},
      {"RED_PLAYER", at(f().SpeedButton4)},  {"SCORE", at(f().SpeedButton3)},
      {"BLUE_PLAYER", at(f().SpeedButton5)}, {"PAUSE", at(f().SpeedButton7)},
      {"QUIT", at(f().SpeedButton2)},
  };
  // Comparing with an empty list makes a failure print the differences themselves.
  EXPECT_EQ(fixture::LayoutDifferences(fixture::RealWindowLayout(TOLVAR_SOURCE_DIR), "TOLVARDUO_",
                                       controls),
            std::vector<std::string>{});
}

TEST_F(Duel, TheFirstRoundStartsBackToBack) {
  g().Key(vk::Space);  // START is disabled before the first match
  EXPECT_FALSE(f().Timer1.Enabled());
  g().Key(vk::F2);
  EXPECT_EQ(Score(), "0:0");
  g().Key(vk::Space);
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  // This is pi cut to eleven decimals. Its sine is about 1e-11, so 100 ticks shift Y by about 1e-9
  // of a pixel, far from the half pixel that would change the row.
  EXPECT_EQ(f().BlueWorm.Heading, 3.14159265358);
  g().Advance(20);
  EXPECT_EQ(g().Pixel(371, 235), tk::clRed);
  EXPECT_EQ(g().Pixel(348, 235), tk::clBlue);
  // With the tick above this makes 100 at one pixel each: red goes from 370 to 470, blue from 349
  // to 249.
  g().Advance(20 * 99);
  EXPECT_EQ(f().RedWorm.CellX, 470);
  EXPECT_EQ(f().BlueWorm.CellX, 249);
  EXPECT_EQ(f().BlueWorm.CellY, 235);  // the tiny sine of the heading never moves it off its row
  EXPECT_TRUE(f().Timer1.Enabled());
}

TEST_F(Duel, CrashesScoreForTheOtherPlayer) {
  // Without a wall both worms crash in the same tick, as each has 340 pixels to go: red from 370
  // to 710, blue from 349 to 9. A match ends once a score reaches 10, and the higher score picks
  // the picture, so 10:10 is the draw.
  const struct {
    const char* name;
    int red, blue;
    Walls walls;
    const char* score;
    const tk::Color* picture;  // null: the arena stays
  } cases[] = {
      {"red alone", 0, 0, Walls::BeforeRed, "0:1", nullptr},
      {"blue alone", 0, 0, Walls::BeforeBlue, "1:0", nullptr},
      {"both in one tick", 3, 4, Walls::None, "4:5", nullptr},
      {"blue alone at 9:9", 9, 9, Walls::BeforeBlue, "10:9", &fixture::kRedWinsColour},
      {"red alone at 9:9", 9, 9, Walls::BeforeRed, "9:10", &fixture::kBlueWinsColour},
      {"both at 9:9", 9, 9, Walls::None, "10:10", &fixture::kDrawColour},
      {"both at 9:8", 9, 8, Walls::None, "10:9", &fixture::kRedWinsColour},
      {"both at 8:9", 8, 9, Walls::None, "9:10", &fixture::kBlueWinsColour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each case, so no score, trail or disabled button carries over; the arena is
    // written after it to replace the standard one.
    SetUp();
    WriteArena(c.walls);
    g().Key(vk::F2);
    // Scores are set after F2, which resets them to 0:0, and before the round that adds the last
    // point.
    f().RedWorm.Score = c.red;
    f().BlueWorm.Score = c.blue;
    g().Key(vk::Space);
    PlayOut();
    EXPECT_EQ(Score(), c.score);
    EXPECT_FALSE(f().SpeedButton7.Enabled());
    EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
    // START stays enabled between rounds but not after a finished match, which is just when a
    // picture is shown.
    EXPECT_EQ(f().SpeedButton6.Enabled(), c.picture == nullptr);
    if (c.picture) {
      EXPECT_EQ(g().Pixel(360, 235), *c.picture);
      // A second point near the arena's corner shows that the picture fills it, not only the
      // middle.
      EXPECT_EQ(g().Pixel(12, 12), *c.picture);
    } else {
      EXPECT_EQ(g().Pixel(380, 235), tk::clRed);  // the trails stay until the next round
      EXPECT_EQ(g().Pixel(340, 235), tk::clBlue);
    }
    EXPECT_TRUE(g().Messages().empty());
  }
}

TEST_F(Duel, BlueStillMovesInTheTickRedCrashed) {
  WriteArena(Walls::BeforeRed);
  g().Key(vk::F2);
  g().Key(vk::Space);
  const int ticks = PlayOut();
  EXPECT_EQ(f().RedWorm.CellX, 460);
  // PlayOut counts the crash tick too. Red hits the wall on tick 90, so blue must be at 259; had
  // it been left out of that tick, it would stand at 260.
  EXPECT_EQ(f().BlueWorm.CellX, 349 - ticks);
}

TEST_F(Duel, OnOnePixelRedTakesItAndBlueCrashes) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  // Heads two pixels apart on a clean row, facing each other.
  f().RedWorm.X = 400.0;
  // Position and cell are set together because the cell is the rounded position, and a worm tests
  // for a crash only when that changes.
  f().RedWorm.Y = 300.0;
  f().RedWorm.CellX = 400;
  f().RedWorm.CellY = 300;
  f().BlueWorm.X = 402.0;
  f().BlueWorm.Y = 300.0;
  f().BlueWorm.CellX = 402;
  f().BlueWorm.CellY = 300;
  // Red moves first and paints 401; blue then steps from 402 onto the same pixel, finds it taken
  // and crashes.
  g().Advance(20);
  EXPECT_EQ(Score(), "1:0");
  EXPECT_FALSE(f().Timer1.Enabled());
}

TEST_F(Duel, AfterTheMatchOnlyANewGameHelps) {
  WriteArena(Walls::BeforeBlue);
  g().Key(vk::F2);
  f().RedWorm.Score = 9;
  g().Key(vk::Space);
  PlayOut();
  ASSERT_EQ(Score(), "10:0");
  // None of the ways to start or pause a round may wake a finished match; the second of virtual
  // time that follows would show a timer left running.
  for (int key : {vk::Space, vk::Enter, vk::P}) g().Key(key);
  g().Click(f().SpeedButton6);
  g().Advance(1000);
  EXPECT_FALSE(f().Timer1.Enabled());
  EXPECT_EQ(g().Pixel(360, 235), fixture::kRedWinsColour);
  g().Click(f().SpeedButton1);
  EXPECT_EQ(Score(), "0:0");
  EXPECT_EQ(g().Pixel(360, 235), tk::clWhite);
  EXPECT_TRUE(f().SpeedButton6.Enabled());
}

TEST_F(Duel, TheNextRoundStartsCleanFromTheStartCells) {
  WriteArena(Walls::BeforeRed);
  g().Key(vk::F2);
  g().Key(vk::Space);
  PlayOut();
  g().Key(vk::Enter);
  // Both points lay on the last round's trails: red had passed 400 and blue 300. White here means
  // that starting a round loads the arena anew.
  EXPECT_EQ(g().Pixel(400, 235), tk::clWhite);
  EXPECT_EQ(g().Pixel(300, 235), tk::clWhite);
  EXPECT_EQ(f().RedWorm.CellX, 370);
  EXPECT_EQ(f().BlueWorm.CellX, 349);
  EXPECT_EQ(Score(), "0:1");
}

TEST_F(Duel, TheTuneStartsAgainWhenItEndsDuringARound) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  const std::int64_t length = f().MediaPlayer1.Length();  // the fixture tune: 2 s
  // That is 125 ticks, which take red to 495 and blue to 224, both well inside the arena.
  g().AdvanceWithSound(length + 500);  // the worms run apart for 2.5 s, far from any wall
  ASSERT_TRUE(f().Timer1.Enabled());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  // The second playing is about 500 ms in, so a position below 600 proves a restart, not a tune
  // still on its first run.
  EXPECT_LT(f().MediaPlayer1.Position(), 600);
}

TEST_F(Duel, PauseChangesNothingAndHeldKeysActAfterResuming) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  g().Advance(200);
  g().Key(vk::P);
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Paused);
  // These are copies, so they keep the state at the pause while the form's worms may change.
  const Worm red = f().RedWorm, blue = f().BlueWorm;
  // Both keys go down during the pause and are never released, so the first tick after resuming
  // must see them as held.
  g().app->KeyDown(vk::Right);
  g().app->KeyDown(vk::C);
  g().Advance(2000);
  EXPECT_EQ(f().RedWorm.X, red.X);
  EXPECT_EQ(f().BlueWorm.X, blue.X);
  EXPECT_EQ(f().RedWorm.Heading, red.Heading);
  g().Key(vk::P);
  EXPECT_EQ(f().SpeedButton7.Caption(), "PAUZA");
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  g().Advance(20);
  // One tick turns a worm by 0.05: red from 0 upwards with Right, blue down from its starting
  // heading with C.
  EXPECT_DOUBLE_EQ(f().RedWorm.Heading, 0.05);
  EXPECT_DOUBLE_EQ(f().BlueWorm.Heading, 3.14159265358 - 0.05);
  EXPECT_EQ(Score(), "0:0");
}

TEST_F(Duel, LosingTheFocusPausesOnlyARunningRound) {
  g().LoseFocus();  // waiting for the first match
  g().Key(vk::F2);
  g().LoseFocus();  // between rounds
  EXPECT_TRUE(f().SpeedButton6.Enabled());
  EXPECT_FALSE(f().SpeedButton7.Enabled());
  g().Key(vk::Space);
  g().Advance(200);
  const Worm red = f().RedWorm, blue = f().BlueWorm;
  g().LoseFocus();
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  EXPECT_FALSE(f().Timer1.Enabled());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Paused);
  // A second loss of focus must not act like the P key, which would resume the round.
  g().LoseFocus();  // paused: stays paused
  g().Advance(2000);
  EXPECT_EQ(f().RedWorm.X, red.X);
  EXPECT_EQ(f().BlueWorm.X, blue.X);
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  g().Key(vk::P);
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  g().Advance(20);
  // Exact equality holds because red's heading is 0, whose cosine is exactly 1. One pixel in one
  // tick shows that no time from the pause is made up.
  EXPECT_EQ(f().RedWorm.X, red.X + 1);
  EXPECT_EQ(Score(), "0:0");
}

TEST_F(Duel, ANewGameStopsARunningOrPausedRound) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    SetUp();
    g().Key(vk::F2);
    f().RedWorm.Score = 4;
    g().Key(vk::Space);
    g().Advance(400);
    if (paused) g().Key(vk::P);
    const int redX = f().RedWorm.CellX;
    g().Key(vk::F2);
    EXPECT_EQ(Score(), "0:0");
    EXPECT_FALSE(f().Timer1.Enabled());
    EXPECT_TRUE(f().SpeedButton6.Enabled());
    EXPECT_FALSE(f().SpeedButton7.Enabled());
    EXPECT_EQ(f().SpeedButton7.Caption(), "PAUZA");
    EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
    // Checked apart from Playing, since a tune left paused would pass the line above.
    EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Paused);
    // Red crossed 375 on its fifth tick of 20, so white shows that the new game has cleared the
    // trails.
    EXPECT_EQ(g().Pixel(375, 235), tk::clWhite);
    EXPECT_EQ(f().RedWorm.CellX, redX);  // the worms stay until the next round places them
    g().Key(vk::Space);
    // Had the paused state survived the new game, this P would resume instead and the timer would
    // be running.
    g().Key(vk::P);
    EXPECT_FALSE(f().Timer1.Enabled());  // the first P pauses
  }
}

TEST_F(Duel, AMissingResultPictureStillEndsTheMatch) {
  WriteArena(Walls::BeforeRed);
  // Blue wins this match at 9:10, and this is the picture that its win loads.
  std::remove("Modry.bmp");
  g().Key(vk::F2);
  f().RedWorm.Score = 9;
  f().BlueWorm.Score = 9;
  g().Key(vk::Space);
  PlayOut();
  EXPECT_EQ(g().Messages(), std::vector<std::string>{"Cannot open file \"" + dir.Path() +
                                                     "/Modry.bmp\". No such file or directory."});
  // The score, the disabled START and the stopped music all hold despite the failed load, so the
  // match is over even without its picture.
  EXPECT_EQ(Score(), "9:10");
  EXPECT_FALSE(f().SpeedButton6.Enabled());
  EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
  // The rest of that tick did not run: red's crash cell is not drawn and blue did not move.
  EXPECT_EQ(f().RedWorm.CellX, 459);
  EXPECT_EQ(g().Pixel(460, 235), (tk::Color{0, 100, 0}));
  // The crash comes in tick 90, before blue's move, so blue has made only 89 steps and stands at
  // 260.
  EXPECT_EQ(f().BlueWorm.CellX, 349 - 89);
  EXPECT_EQ(g().Pixel(400, 235), tk::clRed);  // the old arena and its trails stay
  g().Key(vk::Space);
  EXPECT_FALSE(f().Timer1.Enabled());
}

TEST_F(Duel, AMissingArenaAtStartRoundStartsNoMusic) {
  g().Key(vk::F2);
  // F2 has already shown the arena, so only the fresh load at START can fail. It fails before the
  // timer and the music start, and START stays enabled for another try.
  std::remove("Level1.bmp");
  g().Key(vk::Space);
  ASSERT_EQ(g().Messages().size(), 1u);
  EXPECT_FALSE(f().Timer1.Enabled());
  EXPECT_TRUE(f().SpeedButton6.Enabled());
  EXPECT_FALSE(f().SpeedButton7.Enabled());
  EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
}

}  // namespace
