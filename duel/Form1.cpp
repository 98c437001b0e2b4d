// The rules of tolvarduo.
#include "Form1.h"

#include <string>

namespace duel {

TForm1::TForm1(tk::Application& app) : TPlayForm(app) {
  SetUpCommandButton(SpeedButton1, 10, 70, "NOVÁ HRA");
  SetUpCommandButton(SpeedButton6, 90, 60, "START");
  SetUpField(SpeedButton4, 160, 170, "Červený červíček", true, tk::clRed);
  SetUpField(SpeedButton3, 330, 60, "0:0", false, tk::clWindowText);
  SetUpField(SpeedButton5, 390, 170, "Modrý červíček", true, tk::clBlue);
  SetUpCommandButton(SpeedButton7, 570, 60, kPauseCaption);
  SetUpCommandButton(SpeedButton2, 640, 70, "KONEC");
}

void TForm1::NewGame() {
  PlaceArena();
  Image1.LoadFromFile("Level1.bmp");  // on failure the match goes on as it was
  StopRound();
  ShowPaused(false);
  RedWorm.Score = 0;
  BlueWorm.Score = 0;
  ShowScore();
}

void TForm1::StartRound() {
  // The arena first: a round whose picture cannot be shown starts no music,
  // and the players stay between rounds as they were.
  Image1.LoadFromFile("Level1.bmp");
  MediaPlayer1.Play();
  PlaceWorm(RedWorm, kRedStart);
  PlaceWorm(BlueWorm, kBlueStart);
  Timer1.SetEnabled(true);
  SpeedButton7.SetEnabled(true);
  SpeedButton6.SetEnabled(false);
}

void TForm1::ShowScore() {
  SpeedButton3.SetCaption(std::to_string(RedWorm.Score) + ":" + std::to_string(BlueWorm.Score));
  MediaPlayer1.Stop();
  // The match is over before its picture is loaded, so a missing picture
  // cannot let a score run past 10. Only the last picture loaded in a tick is
  // ever seen: from 9:9 a double crash loads "Modry.bmp", then "Remiza.bmp".
  const bool redWins = RedWorm.Score == kWinningScore && BlueWorm.Score < kWinningScore;
  const bool blueWins = BlueWorm.Score == kWinningScore && RedWorm.Score < kWinningScore;
  const bool draw = RedWorm.Score == kWinningScore && BlueWorm.Score == kWinningScore;
  if (redWins) {
    SpeedButton6.SetEnabled(false);
    Image1.LoadFromFile("Cerveny.bmp");
  }
  if (blueWins) {
    SpeedButton6.SetEnabled(false);
    Image1.LoadFromFile("Modry.bmp");
  }
  if (draw) {
    SpeedButton6.SetEnabled(false);
    Image1.LoadFromFile("Remiza.bmp");
  }
}

void TForm1::WormCrashed(Worm& other) {
  StopRound();
  other.Score = other.Score + 1;
  ShowScore();
}

void TForm1::Timer1Timer() {
  MusicLoopCheck();
  // Red moves first and draws before blue tests; blue moves even when red has
  // just crashed, so both players can score in one tick.
  auto red = [this] { WormCrashed(BlueWorm); };
  auto blue = [this] { WormCrashed(RedWorm); };
  StepWorm(RedWorm, KeyTable, vk::Left, vk::Right, tk::clRed, Canvas(), red);
  StepWorm(BlueWorm, KeyTable, vk::C, vk::V, tk::clBlue, Canvas(), blue);
}

}  // namespace duel
