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
  // More than its name says: it shows the score "red:blue", stops the music
  // (every round ends here, and so does a new match), and decides the match,
  // disabling START and loading the winner's or the draw picture once a
  // player has 10 points.
  void ShowScore();
  void Timer1Timer() override;

  // Points that win a match, compared for equality.
  static constexpr std::int32_t kWinningScore = 10;

 private:
  // A worm has crashed: the round ends and `other`, the other worm, scores.
  void WormCrashed(Worm& other);
};

}  // namespace duel
