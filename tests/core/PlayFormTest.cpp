// The window both games share: placement, start-up, the key table and the
// command keys with their gates.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PlayForm.h"
#include "common/Fixtures.h"

namespace {

// A window with the shared behaviour and rules that only record their calls.
class RecordingForm : public TPlayForm {
 public:
  // `soundFont`: the music device's sound font file, when not the system's.
  explicit RecordingForm(tk::Application& app, const std::string& soundFont = "") : TPlayForm(app) {
    MediaPlayer1.SoundFont = soundFont;
    SetUpCommandButton(SpeedButton1, 10, 70, "NOVÁ HRA");
    SetUpCommandButton(SpeedButton6, 90, 50, "START");
    SetUpCommandButton(SpeedButton7, 580, 60, "PAUZA");
    SetUpCommandButton(SpeedButton2, 650, 60, "KONEC");
  }
  void NewGame() override { calls.push_back("NewGame"); }
  void StartRound() override { calls.push_back("StartRound"); }
  void TogglePause() override { calls.push_back("TogglePause"); }
  void Timer1Timer() override {}
  std::vector<std::string> calls;
};

struct PlayFormTest : ::testing::Test {
  fixture::WorkDir dir;
  void SetUp() override { fixture::WriteGameFiles(); }
};

TEST(WindowPlacement, FollowsThePrimaryMonitorAndTheDesktopsScale) {
  // The monitor: size, top left corner on the desktop, scale.
  const struct {
    tk::Screen screen;
    int left, top;
  } cases[] = {
      {{1024, 768}, 148, 112},
      {{640, 480}, -44, -32},
      {{725, 544}, -1, 0},
      {{727, 545}, 0, 0},
      {{1920, 1080}, 596, 268},
      {{0, 0}, -364, -272},
      // Right of a 1920 x 1080 laptop panel, and right of a 1280 x 1024 monitor.
      {{2560, 1440, 1920, 0}, 2836, 448},
      {{2560, 1440, 1280, 0}, 2196, 448},
      // Below another monitor, and left of and above the desktop's origin.
      {{1920, 1080, 0, 1080}, 596, 1348},
      {{1024, 768, -1024, -100}, -876, 12},
      // Scaled: the constants twice and three times as large, truncated the same.
      {{3840, 2160, 0, 0, 2}, 1192, 536},
      {{2560, 1440, 1920, 0, 2}, 2472, 176},
      {{1455, 1087, 0, 0, 2}, 0, 0},
      {{1453, 1085, 0, 0, 2}, -1, -1},
      {{3840, 2160, 0, 0, 3}, 828, 264},
  };
  for (const auto& c : cases) {
    const tk::Screen& s = c.screen;
    EXPECT_EQ(WindowPosition(s), std::make_pair(c.left, c.top))
        << s.width << "x" << s.height << " at " << s.left << "," << s.top << " scale " << s.scale;
  }
}

// What the real-window tests read of the window both games share from
// layout.sh: the screen they run on, the window's size and place there, and
// the arena box. Each game's tests check its own controls.
TEST_F(PlayFormTest, TheRealWindowTestsKnowTheWindowsSizePlaceAndArena) {
  const auto layout = fixture::RealWindowLayout(TOLVAR_SOURCE_DIR);
  const std::set<std::string> shared = {"SCREEN_W", "SCREEN_H", "WIN_W",    "WIN_H", "WIN_X",
                                        "WIN_Y",    "PLACED_W", "PLACED_H", "ARENA"};
  for (const auto& [name, value] : layout) {
    const bool known = shared.count(name) == 1 || name.rfind("TOLVAR_", 0) == 0 ||
                       name.rfind("TOLVARDUO_", 0) == 0;
    EXPECT_TRUE(known) << name << "=" << value;
  }
  for (const std::string& name : shared) ASSERT_EQ(layout.count(name), 1u) << name;
  auto number = [&](const char* name) { return std::stoi(layout.at(name)); };

  fixture::Game<RecordingForm> g({number("SCREEN_W"), number("SCREEN_H")});
  EXPECT_EQ(number("WIN_W"), tk::kClientWidth);
  EXPECT_EQ(number("WIN_H"), tk::kClientHeight);
  EXPECT_EQ(number("WIN_X"), g->Left);
  EXPECT_EQ(number("WIN_Y"), g->Top);
  EXPECT_EQ(number("PLACED_W"), kPlacedWidth);
  EXPECT_EQ(number("PLACED_H"), kPlacedHeight);
  EXPECT_EQ(fixture::LayoutRect(layout.at("ARENA")), g->Image1.Bounds());
}

TEST_F(PlayFormTest, StartUpPlacesTheWindowAndShowsTheStartPicture) {
  {
    // Where the backend says the primary monitor lies, at its scale.
    fixture::Game<RecordingForm> g({2560, 1440, 1920, 0, 2});
    EXPECT_EQ(g->Left, 2472);
    EXPECT_EQ(g->Top, 176);
  }
  fixture::Game<RecordingForm> g({640, 480});
  EXPECT_EQ(g->Left, -44);
  EXPECT_EQ(g->Top, -32);
  EXPECT_FALSE(g->SpeedButton6.Enabled());
  EXPECT_FALSE(g->SpeedButton7.Enabled());
  EXPECT_TRUE(g->SpeedButton1.Enabled());
  EXPECT_EQ(g->Image1.Bounds(), (tk::Rect{10, 10, 700, 450}));
  EXPECT_EQ(g.Pixel(10, 10), fixture::kStartColour);
  EXPECT_EQ(g.Pixel(709, 459), fixture::kStartColour);
  EXPECT_EQ(g.Pixel(5, 5), tk::clSkyBlue);
  EXPECT_TRUE(g.Messages().empty());
  EXPECT_FALSE(g->MediaPlayer1.GetMode() == tk::MediaPlayer::Mode::Playing);
}

TEST_F(PlayFormTest, AMissingOrDamagedStartPictureIsReportedAndTheArenaStaysSkyBlue) {
  const struct {
    const char* name;
    std::function<void()> damage;
    std::string message;
  } cases[] = {
      {"missing", [] { std::remove("Start.bmp"); },
       "Cannot open file \"%s/Start.bmp\". No such file or directory."},
      {"damaged", [] { fixture::WriteText("Start.bmp", "BM not really a picture"); },
       "Bitmap image is not valid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    fixture::Game<RecordingForm> g;
    std::string expected = c.message;
    const auto at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, dir.Path());
    EXPECT_EQ(g.Messages(), std::vector<std::string>{expected});
    EXPECT_EQ(g.backend->Messages()[0].title, "tolvar");
    EXPECT_EQ(g.Pixel(360, 235), tk::clSkyBlue);
    EXPECT_FALSE(g->SpeedButton6.Enabled());
    EXPECT_EQ(g->Left, 148);
    EXPECT_THROW(g.app->Run(), tk::ProgramEnded);  // the window opens all the same
    EXPECT_TRUE(g.backend->WindowOpen());
    EXPECT_EQ(g.backend->WindowBounds(), (tk::Rect{148, 112, 720, 510}));
  }
}

TEST_F(PlayFormTest, CommandKeysActOnlyThroughTheirButtonsGates) {
  fixture::Game<RecordingForm> g;
  struct Step {
    int key;
    bool start, pause;
    std::vector<std::string> calls;
  } steps[] = {
      {vk::Space, false, false, {}},
      {vk::Enter, false, false, {}},
      {vk::P, false, false, {}},
      {vk::F2, false, false, {"NewGame"}},
      {vk::Space, true, false, {"StartRound"}},
      {vk::Enter, true, true, {"StartRound"}},
      {vk::P, false, true, {"TogglePause"}},
      {vk::P, true, false, {}},
      {'p', false, true, {}},  // not a key code the platform delivers for P
      {vk::F2, false, false, {"NewGame"}},
  };
  for (const auto& s : steps) {
    g->SpeedButton6.SetEnabled(s.start);
    g->SpeedButton7.SetEnabled(s.pause);
    g->calls.clear();
    g.Key(s.key);
    EXPECT_EQ(g->calls, s.calls) << "key " << s.key;
  }
}

TEST_F(PlayFormTest, KeysAreFlaggedWhileHeldAndRepeatsActAgain) {
  fixture::Game<RecordingForm> g;
  g.app->KeyDown(vk::Left);
  g.app->KeyDown(vk::Space);  // START disabled: only the flag
  EXPECT_EQ(g->KeyTable[vk::Left], 1);
  EXPECT_EQ(g->KeyTable[vk::Space], 1);
  g.app->KeyUp(vk::Left);
  EXPECT_EQ(g->KeyTable[vk::Left], 0);
  for (int i = 0; i < 3; ++i) g.app->KeyDown(vk::F2);  // auto-repeat
  EXPECT_EQ(g->calls, (std::vector<std::string>{"NewGame", "NewGame", "NewGame"}));
  g->SpeedButton7.SetEnabled(true);
  g->calls.clear();
  for (int i = 0; i < 4; ++i) g.app->KeyDown(vk::P);
  EXPECT_EQ(g->calls.size(), 4u);
}

// Codes beyond the table's 256 flags set and clear no flag and run no
// command, also those whose low byte is a command or steering key's: a code
// cut to a byte would start, pause, quit or steer.
TEST_F(PlayFormTest, KeyCodesBeyondTheTableAreIgnored) {
  fixture::Game<RecordingForm> g;
  g->SpeedButton6.SetEnabled(true);
  g->SpeedButton7.SetEnabled(true);
  g.app->KeyDown(vk::Left);
  const KeyTableType before = g->KeyTable;
  for (int key : {300, 256 + vk::Left, 256 + vk::Space, 256 + vk::Enter, 256 + vk::P, 256 + vk::F2,
                  256 + vk::Escape, 0xFFFF}) {
    EXPECT_NO_THROW(g.app->KeyDown(key)) << key;
    EXPECT_NO_THROW(g.app->KeyUp(key)) << key;
    EXPECT_EQ(g->KeyTable, before) << key;
  }
  EXPECT_TRUE(g->calls.empty());
}

TEST_F(PlayFormTest, EscapeAndTheQuitButtonEndTheProgram) {
  fixture::Game<RecordingForm> g;
  EXPECT_THROW(g.app->KeyDown(vk::Escape), tk::ProgramEnded);
  fixture::Game<RecordingForm> g2;
  EXPECT_THROW(g2.Click(g2->SpeedButton2), tk::ProgramEnded);
}

TEST_F(PlayFormTest, ButtonsClickOnlyWhileEnabled) {
  fixture::Game<RecordingForm> g;
  g.Click(g->SpeedButton6);
  g.Click(g->SpeedButton7);
  EXPECT_TRUE(g->calls.empty());
  g.Click(g->SpeedButton1);
  g->SpeedButton6.SetEnabled(true);
  g.Click(g->SpeedButton6);
  g->SpeedButton7.SetEnabled(true);
  g.Click(g->SpeedButton7);
  EXPECT_EQ(g->calls, (std::vector<std::string>{"NewGame", "StartRound", "TogglePause"}));
}

TEST_F(PlayFormTest, CommandButtonsShowTheHandCursor) {
  fixture::Game<RecordingForm> g;
  g.app->MouseMove(20, 480);
  EXPECT_EQ(g.backend->CurrentCursor(), tk::Cursor::HandPoint);
  g.app->MouseMove(300, 200);
  EXPECT_EQ(g.backend->CurrentCursor(), tk::Cursor::Default);
}

// Whatever keeps the music device from opening ends the start before
// FormCreate: no window, and the start picture is never loaded.
TEST_F(PlayFormTest, WithoutTheMusicDeviceStartUpFailsBeforeTheStartPicture) {
  const struct {
    const char* what;
    const char* removed;  // a file of the working directory
    const char* soundFont;
    bool audio;
  } cases[] = {
      {"no tune", "Music.mid", "", true},
      {"no sound font", nullptr, "/nonexistent/GM.sf2", true},
      {"a sound font that is none", nullptr, "Level1.bmp", true},
      {"no audio output", nullptr, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::WriteGameFiles();
    if (c.removed) std::remove(c.removed);
    auto backend = std::make_unique<tk::HeadlessBackend>();
    tk::HeadlessBackend* b = backend.get();
    b->SetAudioAvailable(c.audio);
    tk::Application app(std::move(backend), "tolvar");
    EXPECT_THROW(app.CreateForm<RecordingForm>(c.soundFont), tk::EMCIDeviceError);
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_TRUE(b->Messages().empty());
    EXPECT_FALSE(b->WindowOpen());
  }
}

}  // namespace
