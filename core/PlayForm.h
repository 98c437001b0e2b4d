// The window both games share: the controls common to both layouts, the table
// of held keys, the command keys and buttons, quitting, and the window's
// placement. Each game derives its TForm1 from it and supplies the rules.
#pragma once

#include <cstdint>
#include <utility>

#include "Worm.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/forms/Application.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/forms/Form.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/music/MediaPlayer.h"

// Where the window goes on the primary monitor `screen` of W x H pixels: its
// top left corner plus (W - 728) / 2 and (H - 544) / 2, truncated toward zero.
// The constants are the outer size of the original framed window, so the
// borderless one sits 4 px left of and 17 px above the exact centre; players
// know the game in that place. On a scaled desktop the constants, like the
// window, are `scale` times larger.
constexpr int kPlacedWidth = 728;
constexpr int kPlacedHeight = 544;
std::pair<int, int> WindowPosition(const tk::Screen& screen);

// Starts the tune again once it has played to its end; the first step of every
// movement tick. The test is whether track 1 starts at 0, true whenever a tune
// is open, so Play runs each tick: a playing tune goes on undisturbed and one
// that has ended rewinds and plays again.
void MusicLoopCheck(tk::MediaPlayer& player);

class TPlayForm : public tk::Form {
 public:
  explicit TPlayForm(tk::Application& app);

  // Controls both layouts have; each game places and captions them.
  tk::SpeedButton SpeedButton1;  // "NOVÁ HRA"
  tk::SpeedButton SpeedButton2;  // "KONEC"
  tk::Image Image1;              // the arena
  tk::Timer Timer1;              // the movement tick, 20 ms
  // Status fields whose role differs between the games.
  tk::SpeedButton SpeedButton3;  // tolvar: the clock; tolvarduo: the score "red:blue"
  tk::SpeedButton SpeedButton4;  // tolvar: the level; tolvarduo: the red player's name
  tk::SpeedButton SpeedButton5;  // tolvar: the score; tolvarduo: the blue player's name
  tk::SpeedButton SpeedButton6;  // "START"
  tk::SpeedButton SpeedButton7;  // kPauseCaption / kResumeCaption
  tk::MediaPlayer MediaPlayer1;  // the background tune

  // 1 while the key with that virtual-key code is held.
  KeyTableType KeyTable{};

  void FormCreate() override;
  void FormKeyDown(std::uint16_t& Key) override;
  void FormKeyUp(std::uint16_t& Key) override;
  // Pauses a running round, as the pause command does, when another window
  // takes the keyboard; the player resumes it. Nothing else changes.
  void FormDeactivate() override;
  void SpeedButton1Click() { NewGame(); }
  void SpeedButton2Click() { QuitGame(); }
  void SpeedButton6Click() { StartRound(); }
  void SpeedButton7Click() { TogglePause(); }

  // Ends the program at once, from wherever it is called.
  [[noreturn]] void QuitGame();

  // SpeedButton7's captions. The caption is also the state: the game is paused
  // exactly while the button offers to go on.
  static constexpr const char* kPauseCaption = "PAUZA";
  static constexpr const char* kResumeCaption = "DÁLE";
  bool Paused() const { return SpeedButton7.Caption() != kPauseCaption; }
  // Shows kResumeCaption while paused, kPauseCaption otherwise. A new game or
  // match sets it back to not paused: "DÁLE" left behind from a pause would
  // make its first P resume instead of pause.
  void ShowPaused(bool paused);

  // The rules of each game. A new game and a round's start stay with each
  // game: tolvar sets its level, clock, lives and banner among the steps, in
  // an order of its own, where the duel has only the points and the worms.
  virtual void NewGame() = 0;
  virtual void StartRound() = 0;
  virtual void Timer1Timer() = 0;

  // Pauses a running round or resumes a paused one, the same steps in both
  // games: Timer1, SpeedButton7's caption, the music, then the game's round
  // clock (SetRoundClock) stop or go on, in that order. Virtual only so that a
  // test of the shared window can record the call.
  virtual void TogglePause();

  // Where the arena box lies in the client area, in pixels.
  static constexpr tk::Rect kArenaBounds{10, 10, 700, 450};

 protected:
  // Starts or stops what a game times beside Timer1 while a round runs:
  // tolvar's one-second clock. tolvarduo has nothing more.
  virtual void SetRoundClock(bool /*running*/) {}
  // The steps that end a round in both games, and that a new game takes as
  // well: Timer1 and the round clock stop, START is enabled and the pause
  // button disabled. What follows differs: tolvar stops the music at once,
  // tolvarduo first counts the point and shows the score (ShowScore), and
  // only then stops it.
  void StopRound();
  // The music loop check on this window's tune.
  void MusicLoopCheck() { ::MusicLoopCheck(MediaPlayer1); }
  // Puts the arena box at its place, kArenaBounds.
  void PlaceArena();
  // Gives a command button its place, caption, the window font and the hand cursor.
  void SetUpCommandButton(tk::SpeedButton& b, int left, int width, const char* caption);
  // Gives a status field its place, caption and a 19 px font.
  void SetUpField(tk::SpeedButton& b, int left, int width, const char* caption, bool bold,
                  tk::Color colour);
};
