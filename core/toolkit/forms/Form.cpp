// The main window's surface, controls and repainting.
#include "toolkit/forms/Form.h"

#include <algorithm>

#include "toolkit/forms/Application.h"
#include "toolkit/music/MediaPlayer.h"

namespace tk {

Form::Form(Application& app) : app_(app), surface_(kClientWidth, kClientHeight, clSkyBlue) {
  Invalidate(surface_.Bounds());
}

Form::~Form() = default;

std::int64_t Form::Now() {
  return app_.GetBackend().Now();
}

TextRenderer& Form::Text() {
  return app_.GetBackend().Text();
}

void Form::Loaded() {
  for (MediaPlayer* m : mediaPlayers_) {
    if (m->AutoOpen) m->Open();
  }
}

void Form::Shown() {
  for (MediaPlayer* m : mediaPlayers_) {
    if (m->IsOpen()) m->StartRendering();
  }
}

void Form::Invalidate(const Rect& r) {
  const Rect area = r.Intersect(surface_.Bounds());
  if (area.Empty()) return;
  for (const Rect& old : invalid_) {
    if (old.Intersect(area) == area) return;  // already covered
  }
  invalid_.push_back(area);
}

bool Form::Repaint() {
  bool shapeMayChange = false;
  // Painting a rectangle twice is harmless; the list stays short (a few
  // controls change per event), so it is not merged.
  painting_.swap(invalid_);  // both keep their capacity: no allocation per repaint
  invalid_.clear();
  for (const Rect& clip : painting_) {
    surface_.FillRect(clip, BackgroundColor);
    for (int layer = 0; layer <= static_cast<int>(Layer::Button); ++layer) {
      for (Control* c : controls_) {
        if (static_cast<int>(c->GetLayer()) != layer || !c->Visible()) continue;
        if (c->Bounds().Intersect(clip).Empty()) continue;
        c->Paint(surface_, clip);
        if (c->GetLayer() != Layer::Button) shapeMayChange = true;
      }
    }
  }
  painting_.clear();
  return shapeMayChange;
}

Control* Form::ControlAt(int x, int y) {
  // Buttons lie on top, then labels, then pictures; later controls in front.
  Control* best = nullptr;
  for (Control* c : controls_) {
    if (!c->Visible() || !c->Bounds().Contains(x, y)) continue;
    if (!best || c->GetLayer() >= best->GetLayer()) best = c;
  }
  return best;
}

void Form::AddControl(Control* c) {
  controls_.push_back(c);
}

void Form::RemoveControl(Control* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void Form::AddTimer(Timer* t) {
  timers_.push_back(t);
}

void Form::RemoveTimer(Timer* t) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

void Form::AddMediaPlayer(MediaPlayer* m) {
  mediaPlayers_.push_back(m);
}

}  // namespace tk
