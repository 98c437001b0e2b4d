// tolvar: one red worm, three lives, a countdown clock for every level and
// eight arena pictures used in turn.
#pragma once

#include <cstdint>
#include <string>

#include "PlayForm.h"

namespace solo {

class TForm1 : public TPlayForm {
 public:
  explicit TForm1(tk::Application& app);

  tk::Timer Timer2;              // the one-second clock
  tk::SpeedButton SpeedButton8;  // lives field
  tk::Label Label1;              // banner, upper line
  tk::Label Label2;              // banner, lower line

  // The game's one worm; its Score is the player's points.
  Worm worm;
  std::int32_t TimeLeft = 0;   // seconds left in the running round
  std::int32_t LevelTime = 0;  // seconds every round of the current level lasts
  std::int32_t Level = 0;      // counted from 1, no upper bound
  std::int32_t Lives = 0;
  std::int32_t& Score() { return worm.Score; }

  void NewGame() override;
  void StartRound() override;
  void EndRound();
  void GameOver();
  void Timer1Timer() override;
  void Timer2Timer();

  // Status texts.
  static std::string ClockText(std::int32_t secondsLeft);  // 62 -> "1:02"
  static std::string LevelText(std::int32_t level);        // "Úroveň 12"
  static std::string ScoreText(std::int32_t score);        // "990 bodů"
  static std::string LivesText(std::int32_t lives);        // "2 životy"
  // "Level01.bmp" ... "Level08.bmp": the arena of a level, in a cycle of eight.
  static std::string LevelPicture(std::int32_t level);

 private:
  // Timer2 runs and stops with Timer1.
  void SetRoundClock(bool running) override { Timer2.SetEnabled(running); }
  void OnCrash();
  void ShowBanner(const char* upper, const char* lower);
};

}  // namespace solo
