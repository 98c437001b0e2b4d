// tolvarduo: two worms at one keyboard; every crash is a point for the other
// player and the first to 10 points wins the match.
#pragma once

#include <cstdint>

#include "PlayForm.h"

namespace duel {

class TForm1 : public TPlayForm {
 public:
  explicit TForm1(tk::Application& app);

  Worm RedWorm;   // arrows; its Score is the red player's points
  Worm BlueWorm;  // C and V; its Score is the blue player's points

  void NewGame() override;
  void StartRound() override;
  void TogglePause() override;
  void ShowScore();
  void Timer1Timer() override;

  // Points that win a match, compared for equality.
  static constexpr std::int32_t kWinningScore = 10;

 private:
  // A worm has crashed: the round ends and `other`, the other worm, scores.
  void WormCrashed(Worm& other);
};

}  // namespace duel
