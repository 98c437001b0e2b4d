// The controls a game window is built from: speed buttons, labels, the picture
// box and timers. A control that changes what it shows only invalidates its
// rectangle; the application repaints before the next event is delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/backend/Backend.h"
#include "toolkit/image/Bmp.h"
#include "toolkit/image/Graphics.h"
#include "toolkit/image/Surface.h"
#include "toolkit/image/Text.h"

namespace tk {

class Form;

// Paint order: pictures at the back, labels in front of them, buttons on top.
enum class Layer { Picture = 0, Label = 1, Button = 2 };

class Control {
 public:
  Control(Form& owner, Layer layer);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const Rect& Bounds() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  Layer GetLayer() const { return layer_; }
  // The mouse pointer shown over the control.
  Cursor GetCursor() const { return cursor_; }
  void SetCursor(Cursor cursor) { cursor_ = cursor; }

  // Draws the part of the control inside `clip`.
  virtual void Paint(Surface& surface, const Rect& clip) = 0;
  // Mouse button pressed and released; coordinates are client pixels.
  virtual void MouseDown(int, int) {}
  virtual void MouseUp(int, int) {}

 protected:
  void Invalidate();
  Form& owner_;

 private:
  Layer layer_;
  Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  Cursor cursor_ = Cursor::Default;
};

// A control that shows a caption in a font: what a button and a label share.
// Setting either repaints the control; setting the caption it already shows
// does nothing.
class CaptionedControl : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  void SetFont(const Font& font);

 protected:
  CaptionedControl(Form& owner, Layer layer) : Control(owner, layer) {}
  const Font& CaptionFont() const { return font_; }

 private:
  std::string caption_;
  Font font_;
};

// A flat-drawn button that never takes the keyboard focus. Without a click
// handler it serves as a status field.
class SpeedButton : public CaptionedControl {
 public:
  explicit SpeedButton(Form& owner) : CaptionedControl(owner, Layer::Button) {}

  // Runs only for an enabled button: pressed on it and released over it.
  std::function<void()> OnClick;

  void Paint(Surface& surface, const Rect& clip) override;
  void MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;

 private:
  bool down_ = false;
};

// An opaque label: fills its rectangle with the window colour and centres its
// caption. Glyphs are drawn in the exact font colour, so a caption in the
// window's see-through colour cuts holes through the window.
class Label : public CaptionedControl {
 public:
  explicit Label(Form& owner) : CaptionedControl(owner, Layer::Label) {}

  void Paint(Surface& surface, const Rect& clip) override;
};

// The picture box: shows a picture stretched to its own size.
class Image : public Control {
 public:
  explicit Image(Form& owner) : Control(owner, Layer::Picture) {}

  // Loads a BMP file by name. On any failure the old picture stays and the
  // error (EFOpenError or EInvalidGraphic) is thrown.
  void LoadFromFile(const std::string& name);

  void Paint(Surface& surface, const Rect& clip) override;

 private:
  Picture picture_;
};

// A timer whose ticks arrive as events. Switching it on starts a full new
// interval; ticks that come late are dropped, never queued.
class Timer {
 public:
  explicit Timer(Form& owner);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

  // The time of the next tick (ms of the backend's clock); for the application.
  std::int64_t Deadline() const { return deadline_; }
  void SetDeadline(std::int64_t t) { deadline_ = t; }

 private:
  Form& owner_;
  int interval_ = 1000;
  bool enabled_ = false;
  std::int64_t deadline_ = 0;
};

}  // namespace tk
