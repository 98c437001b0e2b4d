// Drawing and behaviour of the controls.
#include "toolkit/forms/Controls.h"

#include "toolkit/base/StartTrace.h"
#include "toolkit/forms/Form.h"
#include "toolkit/image/Bevel.h"

namespace tk {

// Registration order counts: within a layer, Form::Repaint paints later controls over earlier ones
// and Form::ControlAt prefers them.
Control::Control(Form& owner, Layer layer) : owner_(owner), layer_(layer) {
  owner_.AddControl(this);
}

// The form holds a plain pointer, so it must be dropped here. A control that is a member of a
// class derived from Form is destroyed before Form's own list.
Control::~Control() {
  owner_.RemoveControl(this);
}

void Control::SetBounds(int left, int top, int width, int height) {
  const Rect r{left, top, width, height};
  if (r == bounds_) return;
  // Marks the old rectangle, so that what lay beneath is painted again; the call after the change
  // marks the new one.
  Invalidate();
  bounds_ = r;
  Invalidate();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Invalidate();
}

void Control::Invalidate() {
  owner_.Invalidate(bounds_);
}

// --- CaptionedControl ----------------------------------------------------

void CaptionedControl::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void CaptionedControl::SetFont(const Font& font) {
  font_ = font;
  Invalidate();
}

// --- SpeedButton ---------------------------------------------------------

void SpeedButton::Paint(Surface& s, const Rect& clip) {
  const Rect b = Bounds();
  // Only the clipped part is painted, but frame and caption are still placed from the full bounds,
  // so a partial repaint lines up with the rest.
  const Rect area = b.Intersect(clip);
  if (area.Empty()) return;
  s.FillRect(area, clBtnFace);
  // A raised frame, or a sunken one while held down.
  DrawBevel(s, b, area, BevelColors{clBtnHighlight, clBtnLight, clBtnShadow, clBtnDarkShadow},
            down_);

  const Rect textBox{b.left + 2, b.top + 2, b.width - 4, b.height - 4};
  const int shift = down_ ? 1 : 0;
  const Font& font = CaptionFont();
  if (Enabled()) {
    owner_.Text().DrawCentred(s, font, Caption(), textBox, area, TextQuality::Smooth, shift, shift);
  } else {
    // Greyed: an etched caption, a light copy one pixel down and right.
    Font light = font;
    // The light copy goes first, so that the grey caption covers it where they overlap.
    light.color = clBtnHighlight;
    owner_.Text().DrawCentred(s, light, Caption(), textBox, area, TextQuality::Smooth, 1, 1);
    Font grey = font;
    grey.color = clGrayText;
    owner_.Text().DrawCentred(s, grey, Caption(), textBox, area, TextQuality::Smooth);
  }
}

void SpeedButton::MouseDown(int, int) {
  if (!Enabled() || !OnClick) return;
  down_ = true;
  Invalidate();
}

void SpeedButton::MouseUp(int x, int y) {
  // The application sends the release to the control that was pressed, wherever the pointer is
  // now, so a release elsewhere only raises the button.
  if (!down_) return;
  down_ = false;
  Invalidate();
  // Comes last because the handler may throw, and the button is already up by then. The state is
  // tested again since it may have changed during the press.
  if (Enabled() && Visible() && Bounds().Contains(x, y) && OnClick) OnClick();
}

// --- Label ---------------------------------------------------------------

void Label::Paint(Surface& s, const Rect& clip) {
  const Rect area = Bounds().Intersect(clip);
  if (area.Empty()) return;
  s.FillRect(area, owner_.BackgroundColor);
  owner_.Text().DrawCentred(s, CaptionFont(), Caption(), Bounds(), area, TextQuality::Exact);
}

// --- Image ---------------------------------------------------------------

void Image::LoadFromFile(const std::string& name) {
  StartTraceSpan span("bmp_load");
  Picture loaded = LoadBmpFile(name);  // throws, leaving the old picture
  picture_ = std::move(loaded);
  Invalidate();
}

void Image::Paint(Surface& s, const Rect& clip) {
  if (picture_.Empty()) return;  // the window background shows through
  StartTraceSpan span("bmp_stretch");
  s.StretchPicture(picture_.rgb.data(), picture_.width, picture_.height, Bounds(), clip);
}

// --- Timer ---------------------------------------------------------------

Timer::Timer(Form& owner) : owner_(owner) {
  owner_.AddTimer(this);
}

Timer::~Timer() {
  owner_.RemoveTimer(this);
}

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // Restarts the wait from now: at 5000 with the tick due at 5400, an interval of 200 moves it to
  // 5200. A stopped timer gets its deadline in SetEnabled.
  if (enabled_) deadline_ = owner_.Now() + interval_;
}

void Timer::SetEnabled(bool enabled) {
  // Enabling a running timer keeps its deadline; to restart the wait, switch it off and on.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_) deadline_ = owner_.Now() + interval_;
}

}  // namespace tk
