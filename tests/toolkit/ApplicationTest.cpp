// The event loop as the games rely on it: timer order, dropped late ticks,
// repaints between events, error boxes, clicks and see-through banners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Fixtures.h"
#include "toolkit/forms/Application.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/forms/Form.h"
#include "toolkit/forms/MessageBox.h"
#include "toolkit/headless/BlockText.h"
#include "toolkit/headless/HeadlessBackend.h"

namespace {

// Drives the tests through its handlers: key letters choose a picture load, an exception or a
// pixel read, while the button and timers append what happened to `log`. Timer entries carry the
// backend's clock, so one comparison checks both order and time. Members are constructed in
// declaration order, which puts `fast` before `slow`; the tie test depends on that.
class TestForm : public tk::Form {
 public:
  explicit TestForm(tk::Application& app)
      : tk::Form(app), picture(*this), banner(*this), button(*this), fast(*this), slow(*this) {
    // Covers x 10 to 709 and y 10 to 459, so the probe point (100, 100) lies on the picture and
    // (5, 100) on the border to its left.
    picture.SetBounds(10, 10, 700, 450);
    // Spans y 96 to 231: the probe at (100, 150) is under the banner, the one at (100, 300) below
    // it.
    banner.SetBounds(8, 96, 705, 136);
    banner.SetFont(tk::Font{"Arial Black", 96, true, tk::clFuchsia});
    banner.SetCaption("ÚROVEŇ");
    banner.SetVisible(false);
    button.SetBounds(10, 470, 70, 30);
    button.SetCaption("START");
    button.OnClick = [this] { log.push_back("click"); };
    // Only the interval is set here; each test switches on the timers it needs.
    fast.SetInterval(20);
    fast.OnTimer = [this] { log.push_back("fast@" + std::to_string(App().GetBackend().Now())); };
    slow.SetInterval(40);
    slow.OnTimer = [this] { log.push_back("slow@" + std::to_string(App().GetBackend().Now())); };
  }
  void FormKeyDown(std::uint16_t& key) override {
    if (key == 'L') picture.LoadFromFile("Blue.bmp");
    if (key == 'M') picture.LoadFromFile("Missing.bmp");
    if (key == 'A') throw std::bad_alloc();
    if (key == 'X') throw std::runtime_error("vector::_M_range_check: __n (which is 9) >= 3");
    if (key == 'R') seenInHandler = *Canvas().ReadPixel(100, 100);
    if (key == 'B') {
      picture.LoadFromFile("Blue.bmp");
      seenInHandler = *Canvas().ReadPixel(100, 100);  // the load shows only after the handler
    }
  }

  tk::Image picture;
  tk::Label banner;
  tk::SpeedButton button;
  tk::Timer fast;
  tk::Timer slow;
  std::vector<std::string> log;
  tk::Color seenInHandler;
};

// `app` owns the backend and the form is reached through it, so the two raw pointers are valid
// only while `app` lives. Members are destroyed in reverse order, so `app` goes before `dir`.
struct AppTest : ::testing::Test {
  fixture::WorkDir dir;
  tk::HeadlessBackend* backend = nullptr;
  std::unique_ptr<tk::Application> app;
  TestForm* form = nullptr;

  void SetUp() override {
    fixture::WriteFile("Blue.bmp", fixture::PlainBmp(35, 45, tk::Color{0, 0, 200}));
    fixture::WriteFile("White.bmp", fixture::PlainBmp(700, 450, tk::clWhite));
    auto b = std::make_unique<tk::HeadlessBackend>();
    // The raw pointer must be taken before the move, which leaves `b` null.
    backend = b.get();
    app = std::make_unique<tk::Application>(std::move(b), "tolvar");
    form = &app->CreateForm<TestForm>();
  }
  tk::Color Pixel(int x, int y) { return *form->Canvas().ReadPixel(x, y); }
};

TEST_F(AppTest, TicksComeInDeadlineOrderTiesInCreationOrder) {
  form->fast.SetEnabled(true);
  form->slow.SetEnabled(true);
  app->Advance(80);
  // Both timers are due at 40 and again at 80; `fast`, created first, goes first each time.
  EXPECT_EQ(form->log, (std::vector<std::string>{"fast@20", "fast@40", "slow@40", "fast@60",
                                                 "fast@80", "slow@80"}));
}

TEST_F(AppTest, SwitchingATimerOnStartsAFullInterval) {
  form->slow.SetEnabled(true);
  app->Advance(30);
  form->slow.SetEnabled(false);
  form->slow.SetEnabled(true);  // at 30: next tick at 70, not 40
  app->Advance(45);
  // The clock stands at 75 here. A restart would move the next tick from 110 to 115, which the
  // advance to 115 would log as "slow@115".
  form->slow.SetEnabled(true);  // already on: no restart
  app->Advance(40);
  EXPECT_EQ(form->log, (std::vector<std::string>{"slow@70", "slow@110"}));
}

TEST_F(AppTest, LateTicksAreDroppedAndTheGridKept) {
  form->fast.SetEnabled(true);
  backend->SetTime(105);  // five ticks were due; the loop was busy
  app->RunDueTimers();
  // Moves the clock from 105 to 125. The grid of 20 gives the next tick at 120; counting afresh
  // from the late tick would give 125.
  app->Advance(20);
  EXPECT_EQ(form->log, (std::vector<std::string>{"fast@105", "fast@120"}));
}

TEST_F(AppTest, ALoadedPictureWipesTrailsOnlyInsideItsBoxAndOnlyAfterTheHandler) {
  app->KeyDown('L');
  form->Canvas().WritePixel(100, 100, tk::clRed);  // a trail on the picture
  form->Canvas().WritePixel(5, 100, tk::clRed);    // a trail on the border
  app->KeyDown('B');
  // The handler had already loaded the picture again, yet it still read the red trail, because
  // painting waits until the handler returns.
  EXPECT_EQ(form->seenInHandler, tk::clRed);
  EXPECT_EQ(Pixel(100, 100), (tk::Color{0, 0, 200}));
  EXPECT_EQ(Pixel(5, 100), tk::clRed);
}

TEST_F(AppTest, ABannerRepaintWipesTrailsUnderItOnly) {
  app->KeyDown('L');
  form->Canvas().WritePixel(100, 150, tk::clRed);  // under the banner
  form->Canvas().WritePixel(100, 300, tk::clRed);  // below it
  form->banner.SetVisible(true);
  // This key makes the handler throw, so the check also needs the repaint to follow a handler that
  // failed.
  app->KeyDown('X');  // any event: the repaint comes after it
  EXPECT_EQ(Pixel(100, 300), tk::clRed);
  EXPECT_NE(Pixel(100, 150), tk::clRed);
  form->banner.SetVisible(false);
  app->KeyDown('X');
  EXPECT_EQ(Pixel(100, 150), (tk::Color{0, 0, 200}));
}

TEST_F(AppTest, BannerLettersAreExactKeyColourHolesOnTheWindowBackground) {
  form->banner.SetVisible(true);
  app->KeyDown('X');
  // Each of the 705 x 136 pixels must be exactly one of two colours. A smoothed letter edge would
  // blend them and count in `other`; the lower bound on `holes` catches a banner drawn without its
  // letters.
  int holes = 0, other = 0;
  for (int y = 96; y < 96 + 136; ++y) {
    for (int x = 8; x < 8 + 705; ++x) {
      const tk::Color c = Pixel(x, y);
      if (c == tk::clFuchsia) {
        ++holes;
      } else if (c != tk::clSkyBlue) {
        ++other;
      }
    }
  }
  EXPECT_GT(holes, 5000);
  EXPECT_EQ(other, 0);
}

TEST_F(AppTest, AnErrorInAHandlerIsShownAndTheLoopGoesOn) {
  app->KeyDown('L');
  app->KeyDown('M');
  // An assertion that stops the test, since the next lines index the first message.
  ASSERT_EQ(backend->Messages().size(), 1u);
  EXPECT_EQ(backend->Messages()[0].title, "tolvar");
  EXPECT_EQ(backend->Messages()[0].text,
            "Cannot open file \"" + dir.Path() + "/Missing.bmp\". No such file or directory.");
  EXPECT_EQ(Pixel(100, 100), (tk::Color{0, 0, 200}));  // the old picture stays
  form->fast.SetEnabled(true);
  app->Advance(20);
  EXPECT_EQ(form->log.size(), 1u);
}

TEST_F(AppTest, AnErrorThatIsNotTheToolkitsIsShownTooAndTheLoopGoesOn) {
  const struct {
    int key;
    std::string text;
  } cases[] = {
      {'A', "std::bad_alloc."},
      {'X', "vector::_M_range_check: __n (which is 9) >= 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both cases share one backend and its messages pile up, so the check is for one more than
    // before.
    const std::size_t before = backend->Messages().size();
    app->KeyDown(c.key);
    ASSERT_EQ(backend->Messages().size(), before + 1);
    EXPECT_EQ(backend->Messages().back().title, "tolvar");
    // The box adds a full stop to the exception's own text.
    EXPECT_EQ(backend->Messages().back().text, c.text);
    EXPECT_EQ(backend->Log().back(), "tolvar: " + c.text);
  }
  form->fast.SetEnabled(true);
  app->Advance(20);
  EXPECT_EQ(form->log.size(), 1u);
}

// A logout or a signal while an error box is open ends the program as the
// player's quit does: exit code 0, and nothing after the box runs.
TEST_F(AppTest, ARequestToEndWhileABoxIsOpenEndsTheProgram) {
  backend->CloseBoxesBy(tk::BoxClosedBy::EndRequest);
  try {
    app->KeyDown('M');
    FAIL() << "the program went on after the box";
  } catch (const tk::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  // The box was still recorded, once, before the request ended the program.
  EXPECT_EQ(backend->Messages().size(), 1u);
}

// The box is a state of the one event loop: while it is open its own keys
// and clicks reach it, the game window's are dropped and no timer ticks, and
// its OK button closes it only when pressed and released over it.
TEST_F(AppTest, WhileABoxIsOpenTheLoopHandsItsEventsToTheBox) {
  app->KeyDown('M');  // a first box, closed at once, to learn where its OK lies
  ASSERT_EQ(backend->Messages().size(), 1u);
  tk::BlockText text;
  const tk::Rect ok = tk::MessageBoxPicture(backend->Messages()[0].text, text).OkButton();
  const int x = ok.left + ok.width / 2, y = ok.top + ok.height / 2;
  const auto event = [](tk::EventKind kind, bool box, int key, int ex = 0, int ey = 0) {
    tk::Event e;
    e.kind = kind;
    e.box = box;
    e.key = key;
    e.x = ex;
    e.y = ey;
    return e;
  };
  using K = tk::EventKind;
  // Behind the box: a key that would show another box, a click on START.
  backend->Push(event(K::KeyDown, false, 'A'));
  backend->Push(event(K::MouseDown, false, 0, 20, 480));
  backend->Push(event(K::MouseUp, false, 0, 20, 480));
  // In the box: a key that is none of its own; OK pressed and released beside
  // it, and pressed and released over the game window; then pressed and
  // released on it, which closes the box.
  backend->Push(event(K::KeyDown, true, 'Z'));
  backend->Push(event(K::MouseDown, true, 0, x, y));
  backend->Push(event(K::MouseUp, true, 0, ok.Right() + 5, y));
  backend->Push(event(K::MouseDown, true, 0, x, y));
  backend->Push(event(K::MouseUp, false, 0, x, y));
  backend->Push(event(K::MouseDown, true, 0, x, y));
  backend->Push(event(K::MouseUp, true, 0, x, y));
  // After the box: the form's again.
  backend->Push(event(K::KeyDown, false, 'A'));
  form->fast.SetEnabled(true);
  backend->SetTime(100);  // the tick is due, but waits behind the box
  app->KeyDown('M');
  EXPECT_FALSE(backend->BoxOpen());
  EXPECT_EQ(backend->Pending(), 1u) << "the box closed at the wrong event";
  EXPECT_EQ(backend->Messages().size(), 2u);
  EXPECT_TRUE(form->log.empty()) << form->log.front();
  // The one event after the box is still queued for the form.
  try {
    app->Run();
  } catch (const tk::ProgramEnded&) {
  }
  ASSERT_EQ(backend->Messages().size(), 3u);
  EXPECT_EQ(backend->Messages()[2].text, "std::bad_alloc.");
}

// OK pressed in the box and released over the game window closes nothing,
// and the button comes up again.
TEST_F(AppTest, TheBoxsButtonComesUpWhenReleasedOverTheGameWindow) {
  app->KeyDown('M');
  tk::BlockText text;
  const tk::Rect ok = tk::MessageBoxPicture(backend->Messages()[0].text, text).OkButton();
  tk::Event press;
  press.kind = tk::EventKind::MouseDown;
  press.box = true;
  press.x = ok.left + ok.width / 2;
  press.y = ok.top + ok.height / 2;
  tk::Event release = press;
  release.kind = tk::EventKind::MouseUp;
  release.box = false;
  backend->Push(press);
  backend->Push(release);
  app->KeyDown('M');  // closed by Enter once the queue runs dry
  ASSERT_EQ(backend->Messages().size(), 2u);
  // The inner line of a raised button is lit; a pressed one's is shaded.
  EXPECT_EQ(*backend->BoxShown().ReadPixel(ok.left + 1, ok.top + 1), tk::clWhite);
}

TEST_F(AppTest, AButtonClicksOnlyWhenEnabledAndReleasedOverIt) {
  app->MouseDown(20, 480);
  app->MouseUp(20, 480);
  app->MouseDown(20, 480);
  // The press began on the button, but the release at (300, 300) is outside its box of x 10 to 79
  // and y 470 to 499, so nothing is logged.
  app->MouseUp(300, 300);  // released elsewhere
  form->button.SetEnabled(false);
  app->MouseDown(20, 480);
  app->MouseUp(20, 480);
  EXPECT_EQ(form->log, (std::vector<std::string>{"click"}));
}

TEST_F(AppTest, TerminateUnwindsOutOfTheHandler) {
  form->button.OnClick = [this] {
    app->Terminate(0);
    form->log.push_back("after");  // never reached
  };
  app->MouseDown(20, 480);
  // The click fires on release, so the exception is expected here and not from the press. Unlike
  // other exceptions from a handler, `ProgramEnded` passes through the loop to the caller.
  EXPECT_THROW(app->MouseUp(20, 480), tk::ProgramEnded);
  EXPECT_TRUE(form->log.empty());
}

}  // namespace
