// A borderless main window: its client surface, its controls and timers, and
// the invalid region that the application repaints between events.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/backend/Backend.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"
#include "toolkit/image/Text.h"

namespace tk {

class Application;
class MediaPlayer;

class Form {
 public:
  explicit Form(Application& app);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Application& App() { return app_; }
  // The clock the form's timers run by (ms) and what draws its captions: the
  // application's backend.
  std::int64_t Now();
  TextRenderer& Text();

  // Window placement on the screen; the client size is fixed.
  int Left = 0;
  int Top = 0;
  Color BackgroundColor = clSkyBlue;
  Color TransparentColor = clFuchsia;
  // The window's font, for the form to give its buttons: a control draws its
  // caption in the font it was given.
  Font WindowFont;

  // Runs once the form and its controls exist, before FormCreate: opens the
  // media players that open automatically. An error here ends start-up.
  void Loaded();
  // After the window is first shown: media players start rendering their
  // tunes ahead, which must not compete with the start.
  void Shown();

  // Events. Key codes are virtual-key codes (0-255); the modifier state is
  // not passed, as the games never read it.
  virtual void FormCreate() {}
  virtual void FormKeyDown(std::uint16_t& /*key*/) {}
  virtual void FormKeyUp(std::uint16_t& /*key*/) {}
  // The window has lost the keyboard focus to another window.
  virtual void FormDeactivate() {}

  // The client surface, as the player sees it.
  Surface& Canvas() { return surface_; }
  const Surface& Canvas() const { return surface_; }

  // Marks a rectangle to be repainted before the next event.
  void Invalidate(const Rect& r);
  bool NeedsRepaint() const { return !invalid_.empty(); }
  // Repaints every invalid rectangle: background, then pictures, labels and
  // buttons in that order. Returns true when a picture or label was painted,
  // which may change the see-through pixels.
  bool Repaint();

  // The topmost visible control at a client point, or null.
  Control* ControlAt(int x, int y);

  const std::vector<Timer*>& Timers() const { return timers_; }

  // Registration, done by the constructors of controls and components.
  void AddControl(Control* c);
  void RemoveControl(Control* c);
  void AddTimer(Timer* t);
  void RemoveTimer(Timer* t);
  void AddMediaPlayer(MediaPlayer* m);

 private:
  Application& app_;
  Surface surface_;
  std::vector<Control*> controls_;
  std::vector<Timer*> timers_;
  std::vector<MediaPlayer*> mediaPlayers_;
  std::vector<Rect> invalid_;
  std::vector<Rect> painting_;
};

}  // namespace tk
