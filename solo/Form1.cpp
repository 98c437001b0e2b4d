// The rules of tolvar.
#include "Form1.h"

#include <cstdio>

namespace {
// Seconds a round lasts: level 1 lasts kFirstLevelTime, and every later level
// n lasts kSecondsPerLevel * n + kFirstLevelTime (level 2 38 s, level 3 42 s).
// Level 1 is the one level that does not follow the formula, which would give
// it 34 s.
constexpr int kFirstLevelTime = 30;
constexpr int kSecondsPerLevel = 4;
constexpr int kStartLives = 3;
constexpr int kPointsPerSecond = 10;
}  // namespace

namespace solo {

TForm1::TForm1(tk::Application& app)
    : TPlayForm(app), Timer2(*this), SpeedButton8(*this), Label1(*this), Label2(*this) {
  SetUpCommandButton(SpeedButton1, 10, 70, "NOVÁ HRA");
  SetUpCommandButton(SpeedButton6, 90, 50, "START");
  SetUpField(SpeedButton4, 150, 110, "Úroveň 1", true, tk::clRed);
  SetUpField(SpeedButton3, 270, 50, "0:00", false, tk::clWindowText);
  SetUpField(SpeedButton5, 330, 130, "0 bodů", true, tk::clBlue);
  SetUpField(SpeedButton8, 470, 100, "3 životy", true, tk::clRed);
  SetUpCommandButton(SpeedButton7, 580, 60, kPauseCaption);
  SetUpCommandButton(SpeedButton2, 650, 60, "KONEC");

  const tk::Font banner{"Arial Black", 96, true, tk::clFuchsia};
  Label1.SetBounds(8, 96, 705, 136);
  Label1.SetFont(banner);
  Label1.SetCaption("ÚROVEŇ");
  Label1.SetVisible(false);
  Label2.SetBounds(8, 248, 703, 136);
  Label2.SetFont(banner);
  Label2.SetCaption("DOKONČENA");
  Label2.SetVisible(false);

  Timer2.SetInterval(1000);
  Timer2.SetEnabled(false);
  Timer2.OnTimer = [this] { Timer2Timer(); };
}

std::string TForm1::ClockText(std::int32_t secondsLeft) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", secondsLeft / 60, secondsLeft % 60);
  return buf;
}

std::string TForm1::LevelText(std::int32_t level) {
  return "Úroveň " + std::to_string(level);
}

std::string TForm1::ScoreText(std::int32_t score) {
  return std::to_string(score) + " bodů";
}

std::string TForm1::LivesText(std::int32_t lives) {
  switch (lives) {
    case 0:
      return "0 životů";
    case 1:
      return "1 život";
    case 2:
      return "2 životy";
    case 3:
      return "3 životy";
    default:
      return "";
  }
}

std::string TForm1::LevelPicture(std::int32_t level) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Level%02d.bmp", (level - 1) % 8 + 1);
  return buf;
}

void TForm1::NewGame() {
  Label1.SetVisible(false);
  Label2.SetVisible(false);
  Level = 1;
  SpeedButton4.SetCaption(LevelText(Level));
  LevelTime = kFirstLevelTime;
  TimeLeft = LevelTime;
  Lives = kStartLives;
  SpeedButton8.SetCaption(LivesText(Lives));
  Score() = 0;
  SpeedButton5.SetCaption(ScoreText(Score()));
  SpeedButton3.SetCaption(ClockText(TimeLeft));
  PlaceArena();
  Image1.LoadFromFile(LevelPicture(Level));  // on failure the rest is left as it was
  StopRound();
  ShowPaused(false);
  EndRound();
}

void TForm1::StartRound() {
  // The picture comes first: a round whose arena cannot be shown starts
  // nothing, no music, no clock and no points, and the game stays between
  // rounds exactly as it was.
  Image1.LoadFromFile(LevelPicture(Level));
  Label1.SetVisible(false);
  Label2.SetVisible(false);
  TimeLeft = LevelTime;
  SpeedButton3.SetCaption(ClockText(TimeLeft));  // the level's full time, e.g. 0:30
  MediaPlayer1.Play();
  Timer2.SetEnabled(true);
  PlaceWorm(worm, kSoloStart);
  SpeedButton4.SetCaption(LevelText(Level));
  Timer1.SetEnabled(true);
  SpeedButton7.SetEnabled(true);
  SpeedButton6.SetEnabled(false);
}

void TForm1::EndRound() {
  StopRound();
  MediaPlayer1.Stop();
  SpeedButton8.SetCaption(LivesText(Lives));
  if (Lives == 0) GameOver();
}

void TForm1::ShowBanner(const char* upper, const char* lower) {
  Label1.SetCaption(upper);
  Label2.SetCaption(lower);
  Label1.SetVisible(true);
  Label2.SetVisible(true);
}

void TForm1::GameOver() {
  ShowBanner("KONEC", "HRY");
  SpeedButton6.SetEnabled(false);
}

void TForm1::OnCrash() {
  Lives = Lives - 1;
  EndRound();
}

void TForm1::Timer1Timer() {
  MusicLoopCheck();
  auto crash = [this] { OnCrash(); };
  StepWorm(worm, KeyTable, vk::Left, vk::Right, tk::clRed, Canvas(), crash);
}

void TForm1::Timer2Timer() {
  Score() = Score() + kPointsPerSecond;
  SpeedButton5.SetCaption(ScoreText(Score()));
  TimeLeft = TimeLeft - 1;
  SpeedButton3.SetCaption(ClockText(TimeLeft));
  if (TimeLeft == 0) {
    EndRound();
    ShowBanner("ÚROVEŇ", "DOKONČENA");
    Level = Level + 1;
    // The level field keeps the completed level until the next round starts.
    LevelTime = kSecondsPerLevel * Level + kFirstLevelTime;
  }
}

}  // namespace solo
