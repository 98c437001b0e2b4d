// Start-up, keyboard and buttons shared by both games.
#include "PlayForm.h"

std::pair<int, int> WindowPosition(const tk::Screen& screen) {
  return {screen.left + (screen.width - kPlacedWidth * screen.scale) / 2,
          screen.top + (screen.height - kPlacedHeight * screen.scale) / 2};
}

TPlayForm::TPlayForm(tk::Application& app)
    : tk::Form(app),
      SpeedButton1(*this),
      SpeedButton2(*this),
      Image1(*this),
      Timer1(*this),
      SpeedButton3(*this),
      SpeedButton4(*this),
      SpeedButton5(*this),
      SpeedButton6(*this),
      SpeedButton7(*this),
      MediaPlayer1(app.GetBackend()) {
  AddMediaPlayer(&MediaPlayer1);
  BackgroundColor = tk::clSkyBlue;
  TransparentColor = tk::clFuchsia;
  WindowFont = tk::Font{"MS Sans Serif", 11, false, tk::clWindowText};
  PlaceArena();
  Timer1.SetInterval(20);
  Timer1.SetEnabled(false);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2.OnClick = [this] { SpeedButton2Click(); };
  SpeedButton6.OnClick = [this] { SpeedButton6Click(); };
  SpeedButton7.OnClick = [this] { SpeedButton7Click(); };
  MediaPlayer1.FileName = "Music.mid";
  MediaPlayer1.AutoOpen = true;
}

void TPlayForm::SetUpCommandButton(tk::SpeedButton& b, int left, int width, const char* caption) {
  b.SetBounds(left, 470, width, 30);
  b.SetCaption(caption);
  b.SetFont(WindowFont);
  b.SetCursor(tk::Cursor::HandPoint);
}

void TPlayForm::SetUpField(tk::SpeedButton& b, int left, int width, const char* caption, bool bold,
                           tk::Color colour) {
  b.SetBounds(left, 470, width, 30);
  b.SetCaption(caption);
  b.SetFont(tk::Font{"MS Sans Serif", 19, bold, colour});
}

void TPlayForm::ShowPaused(bool paused) {
  SpeedButton7.SetCaption(paused ? kResumeCaption : kPauseCaption);
}

void TPlayForm::FormCreate() {
  const auto [left, top] = WindowPosition(App().GetBackend().PrimaryScreen());
  Left = left;
  Top = top;
  KeyTable.fill(0);
  SpeedButton6.SetEnabled(false);
  SpeedButton7.SetEnabled(false);
  PlaceArena();
  Image1.LoadFromFile("Start.bmp");
}

void TPlayForm::FormKeyDown(std::uint16_t& Key) {
  // Codes above the table's range have no flag and no command.
  if (Key > 255) return;
  KeyTable[Key] = 1;
  // At most one command per key event; the buttons' enabled flags are the gates.
  if ((Key == vk::Space || Key == vk::Enter) && SpeedButton6.Enabled()) StartRound();
  if (Key == vk::Escape) QuitGame();
  if (Key == vk::P && SpeedButton7.Enabled()) TogglePause();
  if (Key == vk::F2) NewGame();
}

void TPlayForm::FormKeyUp(std::uint16_t& Key) {
  if (Key > 255) return;
  KeyTable[Key] = 0;
}

void TPlayForm::FormDeactivate() {
  // The platform releases held keys when the focus goes, so a running worm
  // would crash while the player is away. Running means the movement tick is
  // on under an enabled, not paused pause button; between rounds, paused and
  // after the end nothing changes.
  if (Timer1.Enabled() && SpeedButton7.Enabled() && !Paused()) {
    TogglePause();
  }
}

void TPlayForm::QuitGame() {
  App().Terminate(0);
}

void MusicLoopCheck(tk::MediaPlayer& player) {
  if (player.TrackStart(1) == 0) player.Play();
}

void TPlayForm::PlaceArena() {
  Image1.SetBounds(kArenaBounds.left, kArenaBounds.top, kArenaBounds.width, kArenaBounds.height);
}

void TPlayForm::TogglePause() {
  if (!Paused()) {
    Timer1.SetEnabled(false);
    ShowPaused(true);
    MediaPlayer1.Pause();
    SetRoundClock(false);
  } else {
    Timer1.SetEnabled(true);
    ShowPaused(false);
    MediaPlayer1.Play();
    SetRoundClock(true);
  }
}

void TPlayForm::StopRound() {
  Timer1.SetEnabled(false);
  SetRoundClock(false);
  SpeedButton6.SetEnabled(true);
  SpeedButton7.SetEnabled(false);
}
