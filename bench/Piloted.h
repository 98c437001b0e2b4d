// The real game windows with a bench-only autopilot at the keys: before each
// movement tick the pilot sets the steering flags in KeyTable, as held keys
// would, then the game's own Timer1Timer runs unchanged.
#pragma once

#include "../duel/Form1.h"
#include "../solo/Form1.h"
#include "Pilot.h"

namespace bench {

class PilotedSolo : public solo::TForm1 {
 public:
  explicit PilotedSolo(tk::Application& app) : solo::TForm1(app) {}

  bench::LanePilot pilot = bench::LanePilot::Solo();

  void Timer1Timer() override {
    pilot.Apply(worm, KeyTable, vk::Left, vk::Right);
    solo::TForm1::Timer1Timer();
  }

  // The worm back where StartRound puts it, with the level's full time.
  void ResetWorms() {
    PlaceWorm(worm, kSoloStart);
    TimeLeft = LevelTime;
    pilot.Reset();
  }
  // Without the clock the round never ends by time.
  void KeepClock(bool on) { Timer2.SetEnabled(on); }

 protected:
  // A key pressed and let go, as the player's hands would.
  void Press(int key) {
    std::uint16_t k = static_cast<std::uint16_t>(key);
    FormKeyDown(k);
    FormKeyUp(k);
  }
};

class PilotedDuel : public duel::TForm1 {
 public:
  explicit PilotedDuel(tk::Application& app) : duel::TForm1(app) {}

  bench::LanePilot redPilot = bench::LanePilot::DuelRed();
  bench::LanePilot bluePilot = bench::LanePilot::DuelBlue();

  void Timer1Timer() override {
    redPilot.Apply(RedWorm, KeyTable, vk::Left, vk::Right);
    bluePilot.Apply(BlueWorm, KeyTable, vk::C, vk::V);
    duel::TForm1::Timer1Timer();
  }

  void ResetWorms() {
    PlaceWorm(RedWorm, kRedStart);
    PlaceWorm(BlueWorm, kBlueStart);
    redPilot.Reset();
    bluePilot.Reset();
  }
  // The duel has no clock.
  void KeepClock(bool) {}
};

}  // namespace bench
