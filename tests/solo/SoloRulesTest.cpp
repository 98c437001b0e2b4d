// tolvar's rules, played on the headless backend with the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Form1.h"
#include "common/Fixtures.h"

namespace {

using Mode = tk::MediaPlayer::Mode;
using fixture::LevelMarker;

// Drives solo::TForm1 with keys, clicks and steps of time, then reads back its captions, buttons,
// timers, pixels and music mode. Each test on the Solo fixture gets a game built by SetUp over
// freshly written files, and Fields lets the four status captions be compared in one go. A round
// begins only after F2 has prepared a game; from there StartStandingRound leads to a completed
// level and CrashOnce to a lost life. The text functions are checked on their own, without a game.
struct Fields {
  std::string level, clock, score, lives;
  bool operator==(const Fields& o) const {
    return level == o.level && clock == o.clock && score == o.score && lives == o.lives;
  }
};
// GoogleTest prints a failed comparison through this; without it the message would show raw bytes
// instead of the captions.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "[" << f.level << " | " << f.clock << " | " << f.score << " | " << f.lives << "]";
}

// The order of the members matters: the directory exists before SetUp writes into it, and it is
// destroyed after the game, which may still use its files.
struct Solo : ::testing::Test {
  fixture::WorkDir dir;
  // A pointer, so that the game can be built after the files are written and replaced when a test
  // calls SetUp again.
  std::unique_ptr<fixture::Game<solo::TForm1>> game;

  // The files come first because the form loads its start picture while it is being built. Tests
  // that loop over several states call this again for a fresh game; the old one is destroyed only
  // once the new one stands.
  void SetUp() override {
    fixture::WriteGameFiles();
    game = std::make_unique<fixture::Game<solo::TForm1>>();
  }
  fixture::Game<solo::TForm1>& g() { return *game; }
  // The first star reaches the fixture::Game, the second the form inside it.
  solo::TForm1& f() { return **game; }

  // The captions come in the order of Fields, which is not the order of the button numbers.
  Fields Shown() {
    return {f().SpeedButton4.Caption(), f().SpeedButton3.Caption(), f().SpeedButton5.Caption(),
            f().SpeedButton8.Caption()};
  }
  // Both labels must be visible with exactly these texts. A banner half shown satisfies neither
  // this nor NoBanner.
  bool Banner(const char* upper, const char* lower) {
    return f().Label1.Visible() && f().Label2.Visible() && f().Label1.Caption() == upper &&
           f().Label2.Caption() == lower;
  }
  bool NoBanner() { return !f().Label1.Visible() && !f().Label2.Visible(); }
  // Both timers must agree: with one on and the other off, Running and Stopped are both false, so
  // a round that is only half stopped fails either check.
  bool Running() { return f().Timer1.Enabled() && f().Timer2.Enabled(); }
  bool Stopped() { return !f().Timer1.Enabled() && !f().Timer2.Enabled(); }
  // The picture shown, told by the marker in its corner (0 = none of the levels).
  int PictureShown() {
    // The result is the number of the picture, not of the level: level 9 shows picture 1 again.
    for (int n = 1; n <= 8; ++n)
      if (g().Pixel(12, 12) == LevelMarker(n)) return n;
    return 0;
  }
  // Starts a round in which the worm stands still, so only the clock ends it.
  void StartStandingRound() {
    g().Key(vk::Space);
    // Set right after the key, before the virtual clock moves, so the worm has not left its
    // starting place.
    f().worm.Speed = 0.0;
  }
  // Lets the worm run right from its start until it crashes into the border.
  void CrashOnce() {
    // Start must be enabled, as after F2 or after a crash that left a life. The worm moves one
    // pixel per 20 ms tick, so the crash comes after 6200 ms, with six seconds counted and 60
    // points earned.
    g().Key(vk::Space);
    g().Advance(310 * 20);  // 400 -> 710, the first pixel of the border
  }
};

TEST_F(Solo, BeforeTheFirstGameOnlyNewGameAndQuitAct) {
  for (int key : {vk::Space, vk::Enter, vk::P}) g().Key(key);
  g().Click(f().SpeedButton6);
  g().Click(f().SpeedButton7);
  // Had a key or click above started a round, the clock and the score would have moved in these
  // five seconds.
  g().Advance(5000);
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:00", "0 bodů", "3 životy"}));
  EXPECT_EQ(g().Pixel(12, 12), fixture::kStartColour);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Other);
}

TEST_F(Solo, ANewGameShowsLevelOneReadyToStart) {
  g().Key(vk::F2);
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:30", "0 bodů", "3 životy"}));
  EXPECT_EQ(PictureShown(), 1);
  EXPECT_TRUE(f().SpeedButton6.Enabled());
  EXPECT_FALSE(f().SpeedButton7.Enabled());
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(NoBanner());
  // Level and LevelTime describe the round that Start will begin, not necessarily the one whose
  // captions are on show.
  EXPECT_EQ(f().Level, 1);
  EXPECT_EQ(f().LevelTime, 30);
}

TEST_F(Solo, ARoundCountsDownAndCompletesTheLevel) {
  g().Key(vk::F2);
  StartStandingRound();
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:30", "0 bodů", "3 životy"}));
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  // One millisecond short of the first second, so together with the next step this pins the moment
  // at which a point is scored and the clock drops.
  g().Advance(999);
  EXPECT_EQ(f().SpeedButton5.Caption(), "0 bodů");
  g().Advance(1);
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:29", "10 bodů", "3 životy"}));
  // Brings the round to exactly 30 s, at 10 points a second 300 points.
  g().Advance(29000);
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:00", "300 bodů", "3 životy"}));
  EXPECT_TRUE(Banner("ÚROVEŇ", "DOKONČENA"));
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(f().SpeedButton6.Enabled());
  EXPECT_FALSE(f().SpeedButton7.Enabled());
  EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
  // The form has already moved on to level 2, with 4 * 2 + 30 = 38 s, while the captions still
  // show the completed level 1 until the next round starts.
  EXPECT_EQ(f().Level, 2);
  EXPECT_EQ(f().LevelTime, 38);

  StartStandingRound();
  EXPECT_TRUE(NoBanner());
  EXPECT_EQ(Shown(), (Fields{"Úroveň 2", "0:38", "300 bodů", "3 životy"}));
  EXPECT_EQ(PictureShown(), 2);
  g().Advance(1000);
  EXPECT_EQ(f().SpeedButton3.Caption(), "0:37");
}

TEST_F(Solo, LevelsCycleThroughEightPicturesAndGrowLonger) {
  // Level 1 lasts 30 s, every later level n 4n + 30 s; the pictures come
  // round after eight levels.
  const struct {
    const char* level;
    int seconds;
    const char* clock;
    int picture;
  } levels[] = {
      {"Úroveň 1", 30, "0:30", 1},  {"Úroveň 2", 38, "0:38", 2},  {"Úroveň 3", 42, "0:42", 3},
      {"Úroveň 4", 46, "0:46", 4},  {"Úroveň 5", 50, "0:50", 5},  {"Úroveň 6", 54, "0:54", 6},
      {"Úroveň 7", 58, "0:58", 7},  {"Úroveň 8", 62, "1:02", 8},  {"Úroveň 9", 66, "1:06", 1},
      {"Úroveň 10", 70, "1:10", 2}, {"Úroveň 11", 74, "1:14", 3}, {"Úroveň 12", 78, "1:18", 4},
      {"Úroveň 13", 82, "1:22", 5}, {"Úroveň 14", 86, "1:26", 6}, {"Úroveň 15", 90, "1:30", 7},
      {"Úroveň 16", 94, "1:34", 8}, {"Úroveň 17", 98, "1:38", 1},
  };
  g().Key(vk::F2);
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    StartStandingRound();
    // Checked after the start of the round, since the captions change to the new level only then.
    EXPECT_EQ(f().LevelTime, l.seconds);
    EXPECT_EQ(PictureShown(), l.picture);
    EXPECT_EQ(f().SpeedButton4.Caption(), l.level);
    EXPECT_EQ(f().SpeedButton3.Caption(), l.clock);
    // The whole length of the level, to the second. Over the table this adds up to 30 + 4 * (2 +
    // ... + 17) + 16 * 30 = 30 + 608 + 480 = 1118 s.
    g().Advance(l.seconds * 1000);
    // ASSERT, because the next row can only be reached from a completed level.
    ASSERT_TRUE(Banner("ÚROVEŇ", "DOKONČENA"));
  }
  // 10 points for each of the 1118 seconds played.
  EXPECT_EQ(f().SpeedButton5.Caption(), "11180 bodů");
  EXPECT_EQ(f().SpeedButton4.Caption(), "Úroveň 17");  // the completed one
}

TEST_F(Solo, TheLevelCompletedBannerFitsItsBands) {
  g().Key(vk::F2);
  StartStandingRound();
  g().Advance(30000);
  ASSERT_TRUE(Banner("ÚROVEŇ", "DOKONČENA"));
  for (const tk::Label* label : {&f().Label1, &f().Label2}) {
    const tk::Rect r = label->Bounds();
    // An empty span turned inside out, so the first fuchsia pixel found sets both ends.
    int left = r.Right(), right = r.left - 1;
    for (int y = r.top; y < r.Bottom(); ++y) {
      for (int x = r.left; x < r.Right(); ++x) {
        if (g().Pixel(x, y) != tk::clFuchsia) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    // At least four columns stay free on each side. Right() lies one past the last column, hence
    // the 5 below: in a band from 0 to 100 the letters may cover columns 4 to 95.
    EXPECT_GE(left, r.left + 4) << label->Caption();
    EXPECT_LE(right, r.Right() - 5) << label->Caption();
  }
}

// The real-window tests look for tolvar's controls where layout.sh says.
TEST_F(Solo, TheRealWindowTestsFindEachControlWhereTheFormPutsIt) {
  // Pairs the bounds with whether the control belongs to the row of buttons; the two banner labels
  // do not.
  const auto at = [](const tk::Control& c, bool inRow) {
    return fixture::LayoutControl{c.Bounds(), inRow};
  };
  // The keys are the names in the layout without their TOLVAR_ prefix, which is passed separately
  // below.
  const std::map<std::string, fixture::LayoutControl> controls = {
      {"NEW_GAME", at(f().SpeedButton1, true)}, {"START", at(f().SpeedButton6, true)},
      {"LEVEL", at(f().SpeedButton4, true)},    {"CLOCK", at(f().SpeedButton3, true)},
      {"SCORE", at(f().SpeedButton5, true)},    {"LIVES", at(f().SpeedButton8, true)},
      {"PAUSE", at(f().SpeedButton7, true)},    {"QUIT", at(f().SpeedButton2, true)},
      {"BANNER1", at(f().Label1, false)},       {"BANNER2", at(f().Label2, false)},
  };
  // Compared with an empty list rather than tested for emptiness, so a failure prints each
  // difference.
  EXPECT_EQ(
      fixture::LayoutDifferences(fixture::RealWindowLayout(TOLVAR_SOURCE_DIR), "TOLVAR_", controls),
      std::vector<std::string>{});
}

TEST(SoloTexts, ClockLivesAndPictureNames) {
  // Seconds are padded to two digits, minutes are not, and there are no hours: 600 s is 10:00.
  const std::pair<int, const char*> clocks[] = {{30, "0:30"}, {9, "0:09"},   {0, "0:00"},
                                                {62, "1:02"}, {125, "2:05"}, {600, "10:00"}};
  for (const auto& [s, text] : clocks) EXPECT_EQ(solo::TForm1::ClockText(s), text);
  // The noun changes with the number in Czech. Outside 0 to 3 the text is empty.
  const std::pair<int, const char*> lives[] = {{0, "0 životů"}, {1, "1 život"}, {2, "2 životy"},
                                               {3, "3 životy"}, {4, ""},        {-1, ""}};
  for (const auto& [n, text] : lives) EXPECT_EQ(solo::TForm1::LivesText(n), text);
  // The picture is (n - 1) % 8 + 1: for 123 that is 122 % 8 + 1 = 3, and 16 gives 8, not 0.
  const std::pair<int, const char*> pictures[] = {{1, "Level01.bmp"},  {8, "Level08.bmp"},
                                                  {9, "Level01.bmp"},  {16, "Level08.bmp"},
                                                  {17, "Level01.bmp"}, {123, "Level03.bmp"}};
  for (const auto& [n, name] : pictures) EXPECT_EQ(solo::TForm1::LevelPicture(n), name);
}

TEST_F(Solo, CrashesCostLivesAndTheLastOneEndsTheGame) {
  g().Key(vk::F2);
  const struct {
    const char* lives;
    bool over;
  } crashes[] = {{"2 životy", false}, {"1 život", false}, {"0 životů", true}};
  for (const auto& c : crashes) {
    SCOPED_TRACE(c.lives);
    CrashOnce();
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(f().SpeedButton8.Caption(), c.lives);
    // 310 ticks of 20 ms: six whole seconds were counted before the crash.
    EXPECT_EQ(f().SpeedButton3.Caption(), "0:24");
    // Start stays available after a crash until the last life is gone.
    EXPECT_EQ(f().SpeedButton6.Enabled(), !c.over);
    EXPECT_FALSE(f().SpeedButton7.Enabled());
    EXPECT_EQ(c.over ? Banner("KONEC", "HRY") : NoBanner(), true);
    // The trail stays, except where the game-over banner is painted over it.
    EXPECT_EQ(g().Pixel(709, 220), c.over ? tk::clSkyBlue : tk::clRed);
    // A crash repeats the level, and LevelTime is back at its full 30 s although the clock button
    // still shows 0:24.
    EXPECT_EQ(f().Level, 1);
    EXPECT_EQ(f().LevelTime, 30);
  }
  // Points survive a crash: three rounds of six counted seconds at 10 points each.
  EXPECT_EQ(f().SpeedButton5.Caption(), "180 bodů");
  const std::string score = f().SpeedButton5.Caption();
  // After the last life neither the keys nor the button may start a round; the three seconds that
  // follow would show one by its score.
  for (int key : {vk::Space, vk::Enter, vk::P}) g().Key(key);
  g().Click(f().SpeedButton6);
  g().Advance(3000);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(f().SpeedButton5.Caption(), score);
  EXPECT_TRUE(Banner("KONEC", "HRY"));
}

TEST_F(Solo, AfterACrashTheSameLevelStartsCleanWithItsFullTime) {
  g().Key(vk::F2);
  CrashOnce();
  g().Key(vk::Enter);
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:30", "60 bodů", "2 životy"}));
  // Column 600 lies on the way from 400 to 710, so the last round had painted it red.
  EXPECT_EQ(g().Pixel(600, 220), tk::clWhite);  // the old trail is gone
  EXPECT_EQ(f().worm.CellX, 400);
  // One tick, one pixel: the new trail begins at 401.
  g().Advance(20);
  EXPECT_EQ(g().Pixel(401, 220), tk::clRed);
}

TEST_F(Solo, TheTuneStartsAgainWhenItEndsDuringARound) {
  g().Key(vk::F2);
  StartStandingRound();
  const std::int64_t length = f().MediaPlayer1.Length();  // the fixture tune: 2 s
  // Half a second past the end. A tune started again at its end stands near 500 ms, while one left
  // at or beyond its end would be at 2000 ms or more.
  g().AdvanceWithSound(length + 500);
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  EXPECT_LT(f().MediaPlayer1.Position(), 600);
}

TEST_F(Solo, PauseFreezesWormClockAndMusicAndResumeStartsAFullSecond) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  // One full second is counted and half of the next has passed when the pause comes.
  g().Advance(1500);
  const double x = f().worm.X;
  g().Key(vk::P);
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Paused);
  // Start has no effect during a pause; it must neither resume the round nor begin another.
  for (int key : {vk::Space, vk::Enter}) g().Key(key);
  g().Advance(5000);
  EXPECT_EQ(f().worm.X, x);
  EXPECT_EQ(f().SpeedButton5.Caption(), "10 bodů");
  g().Click(f().SpeedButton7);
  EXPECT_EQ(f().SpeedButton7.Caption(), "PAUZA");
  EXPECT_TRUE(Running());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  // The half second from before the pause is dropped. Had it been kept, the next points would come
  // after 500 ms, not after 1000.
  g().Advance(999);
  EXPECT_EQ(f().SpeedButton5.Caption(), "10 bodů");
  g().Advance(1);
  EXPECT_EQ(f().SpeedButton5.Caption(), "20 bodů");
  // 1000 ms make 50 ticks of one pixel each.
  EXPECT_EQ(f().worm.X, x + 50);
}

TEST_F(Solo, LosingTheFocusPausesARunningRoundUntilThePlayerResumes) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  g().Advance(1500);
  const double x = f().worm.X;
  g().LoseFocus();
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Paused);
  // The focus comes back (no event of ours) and goes again: still paused.
  g().Advance(3000);
  // Losing the focus must pause and not toggle: a toggle would resume here, and the worm would
  // move in the next three seconds.
  g().LoseFocus();
  g().Advance(3000);
  EXPECT_EQ(f().worm.X, x);
  EXPECT_EQ(f().SpeedButton5.Caption(), "10 bodů");
  EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
  g().Key(vk::P);
  EXPECT_TRUE(Running());
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  g().Advance(1000);
  EXPECT_EQ(f().worm.X, x + 50);
}

TEST_F(Solo, LosingTheFocusOutsideARunningRoundChangesNothing) {
  const struct {
    const char* name;
    // Brings a freshly built game to the state, pressing F2 itself where the state needs it. It
    // gets the fixture as an argument because a lambda in this table cannot name the test's
    // members without capturing it.
    std::function<void(Solo&)> reach;
  } states[] = {
      {"waiting for the first game", [](Solo&) {}},
      {"between rounds", [](Solo& t) { t.g().Key(vk::F2); }},
      {"level completed",
       [](Solo& t) {
         t.g().Key(vk::F2);
         t.StartStandingRound();
         t.g().Advance(30000);
       }},
      {"game over",
       [](Solo& t) {
         t.g().Key(vk::F2);
         for (int i = 0; i < 3; ++i) t.CrashOnce();
       }},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    // Each state starts from a new game, so nothing left by the row before can affect it.
    SetUp();
    s.reach(*this);
    const Fields before = Shown();
    const bool start = f().SpeedButton6.Enabled(), pause = f().SpeedButton7.Enabled();
    const Mode music = f().MediaPlayer1.GetMode();
    g().LoseFocus();
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(f().SpeedButton6.Enabled(), start);
    EXPECT_EQ(f().SpeedButton7.Enabled(), pause);
    // The caption would read DÁLE if the loss of focus had been taken as a pause.
    EXPECT_EQ(f().SpeedButton7.Caption(), "PAUZA");
    EXPECT_EQ(f().MediaPlayer1.GetMode(), music);
    EXPECT_TRUE(Stopped());
  }
}

TEST_F(Solo, ANewGameStartsAfreshFromEveryState) {
  const struct {
    const char* name;
    // Unlike in the focus test, F2 has already been pressed when this runs.
    std::function<void(Solo&)> reach;
  } states[] = {
      {"running",
       [](Solo& t) {
         t.g().Key(vk::Space);
         t.g().Advance(2500);
       }},
      {"paused",
       [](Solo& t) {
         t.g().Key(vk::Space);
         t.g().Advance(2500);
         t.g().Key(vk::P);
       }},
      {"level completed",
       [](Solo& t) {
         t.StartStandingRound();
         t.g().Advance(30000);
       }},
      {"game over",
       [](Solo& t) {
         for (int i = 0; i < 3; ++i) t.CrashOnce();
       }},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.name);
    SetUp();
    g().Key(vk::F2);
    s.reach(*this);
    g().Key(vk::F2);
    EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:30", "0 bodů", "3 životy"}));
    EXPECT_TRUE(Stopped());
    EXPECT_TRUE(NoBanner());
    EXPECT_TRUE(f().SpeedButton6.Enabled());
    EXPECT_FALSE(f().SpeedButton7.Enabled());
    EXPECT_EQ(f().SpeedButton7.Caption(), "PAUZA");
    // Either way of being silent will do; the tune must only be neither playing nor held for a
    // resume.
    EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
    EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Paused);
    EXPECT_EQ(PictureShown(), 1);
    // In 2500 ms the running worm gets 125 pixels, to column 525, so its trail had crossed this
    // one.
    EXPECT_EQ(g().Pixel(420, 220), tk::clWhite);  // no trail
    // The next round pauses on the first P.
    g().Key(vk::Space);
    // If the paused state outlived the new game, this P would resume instead of pausing.
    g().Key(vk::P);
    EXPECT_EQ(f().SpeedButton7.Caption(), "DÁLE");
    EXPECT_TRUE(Stopped());
  }
}

TEST_F(Solo, HeldSpaceStartsARoundOnlyWhileStartIsEnabled) {
  g().Key(vk::F2);
  // A key press without a release, as the keyboard repeats it while the key is held.
  g().app->KeyDown(vk::Space);
  g().Advance(2000);
  g().app->KeyDown(vk::Space);  // a repeat while running: nothing
  // Two seconds are gone from 0:30; a round started again by the repeat would show 0:30.
  EXPECT_EQ(f().SpeedButton3.Caption(), "0:28");
  // 100 ticks take the worm from 400 to 500; the bound lies just below that.
  EXPECT_GT(f().worm.X, 400.0 + 99);
  g().Advance(4200);  // the crash at 6.2 s
  ASSERT_EQ(f().SpeedButton8.Caption(), "2 životy");
  g().app->KeyDown(vk::Space);  // the first repeat after the crash starts the next round
  EXPECT_TRUE(Running());
  EXPECT_EQ(f().worm.CellX, 400);
}

TEST_F(Solo, AMissingPictureAtNewGameLeavesButtonsTimersAndMusicAsTheyWere) {
  g().Key(vk::F2);
  g().Key(vk::Space);
  g().Advance(2000);
  // Removed during the round, whose picture is already loaded, so only the new game below runs
  // into it.
  std::remove("Level01.bmp");
  g().Key(vk::F2);
  EXPECT_EQ(g().Messages(), std::vector<std::string>{"Cannot open file \"" + dir.Path() +
                                                     "/Level01.bmp\". No such file or directory."});
  // The game values and captions are set before the picture is loaded, so they are fresh although
  // the load failed; what follows the load is not reached.
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:30", "0 bodů", "3 životy"}));
  EXPECT_TRUE(Running());  // the round runs on with the fresh values
  EXPECT_EQ(f().MediaPlayer1.GetMode(), Mode::Playing);
  g().Advance(1000);
  // Ten points and not thirty: the score began again from zero while the old round went on.
  EXPECT_EQ(f().SpeedButton5.Caption(), "10 bodů");
}

TEST_F(Solo, AMissingPictureAtStartRoundStartsNothing) {
  g().Key(vk::F2);
  StartStandingRound();
  g().Advance(30000);
  ASSERT_TRUE(Banner("ÚROVEŇ", "DOKONČENA"));
  std::remove("Level02.bmp");
  // The file exists and begins like a bitmap but holds no picture, so the error is about its
  // content and not about opening it.
  fixture::WriteText("Level02.bmp", "BM broken");
  g().Key(vk::Space);
  EXPECT_EQ(g().Messages(), std::vector<std::string>{"Bitmap image is not valid."});
  g().Advance(5000);
  // Still the captions of the completed level: the picture is loaded before anything on show
  // changes, so a failed load leaves the player where Space can be pressed again.
  EXPECT_EQ(Shown(), (Fields{"Úroveň 1", "0:00", "300 bodů", "3 životy"}));
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(Banner("ÚROVEŇ", "DOKONČENA"));
  EXPECT_TRUE(f().SpeedButton6.Enabled());
  EXPECT_FALSE(f().SpeedButton7.Enabled());
  EXPECT_NE(f().MediaPlayer1.GetMode(), Mode::Playing);
  EXPECT_EQ(PictureShown(), 1);
}

}  // namespace
