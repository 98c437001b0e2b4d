// The event loop and the one dispatch path of the toolkit.
#include "toolkit/forms/Application.h"

#include <limits>

#include "toolkit/forms/Controls.h"

namespace tk {

Application::Application(std::unique_ptr<Backend> backend, std::string title)
    : backend_(std::move(backend)), title_(std::move(title)) {}

// The form goes first: its music device closes while the backend still exists.
Application::~Application() {
  mainForm_.reset();
}

void Application::Terminate(int exitCode) {
  throw ProgramEnded{exitCode};
}

void Application::ShowException(const Exception& e) {
  ShowError(e.Message(), ErrorLogText(title_, e));
}

void Application::ShowException(const std::exception& e) {
  ShowError(e.what(), title_ + ": " + ErrorBoxText(e.what()));
}

void Application::ShowError(const std::string& text, const std::string& logLine) {
  backend_->LogError(logLine);
  // A logout or a signal while the box was open ends the program, as the
  // player's own quit does.
  if (backend_->ShowMessage(title_, ErrorBoxText(text)) == BoxClosedBy::EndRequest) Terminate(0);
  // Keys let go of while the box had the keyboard never reach the form.
  for (std::size_t k = 0; mainForm_ && heldKeys_.any() && k < heldKeys_.size(); ++k) {
    if (!heldKeys_[k]) continue;
    heldKeys_.reset(k);
    std::uint16_t key = static_cast<std::uint16_t>(k);
    Handle([&] { mainForm_->FormKeyUp(key); });
  }
}

void Application::Paint() {
  if (!mainForm_) return;
  if (mainForm_->NeedsRepaint() && mainForm_->Repaint()) shapeDirty_ = true;
  if (!windowOpen_) return;
  Surface& s = mainForm_->Canvas();
  const Rect changed = s.TakeChanged();
  if (!changed.Empty() || shapeDirty_) {
    backend_->Present(s, changed, shapeDirty_);
    shapeDirty_ = false;
  }
}

void Application::Run() {
  if (!mainForm_) return;
  Form& form = *mainForm_;
  Paint();
  form.Canvas().TakeChanged();
  backend_->OpenWindow(title_, Rect{form.Left, form.Top, kClientWidth, kClientHeight},
                       form.Canvas(), form.TransparentColor);
  StartTraceEnd();
  windowOpen_ = true;
  shapeDirty_ = false;
  form.Shown();
  for (;;) {
    const Timer* next = NextDueTimer(std::numeric_limits<std::int64_t>::max());
    Event ev;
    if (backend_->WaitEvent(ev, next ? next->Deadline() : -1)) {
      switch (ev.kind) {
        case EventKind::KeyDown:
          KeyDown(ev.key);
          break;
        case EventKind::KeyUp:
          KeyUp(ev.key);
          break;
        case EventKind::MouseDown:
          MouseDown(ev.x, ev.y);
          break;
        case EventKind::MouseUp:
          MouseUp(ev.x, ev.y);
          break;
        case EventKind::MouseMove:
          MouseMove(ev.x, ev.y);
          break;
        case EventKind::FocusLost:
          FocusLost();
          break;
        case EventKind::Expose:
          backend_->Present(form.Canvas(), form.Canvas().Bounds(), false);
          break;
        case EventKind::Quit:
          // Closing a borderless window from outside (the window manager) ends the program.
          Terminate(0);
      }
    }
    RunDueTimers();
  }
}

void Application::KeyDown(int key) {
  if (!mainForm_ || key < 0 || key > 0xFFFF) return;
  std::uint16_t k = static_cast<std::uint16_t>(key);
  heldKeys_.set(k);
  Handle([&] { mainForm_->FormKeyDown(k); });
  Paint();
}

void Application::KeyUp(int key) {
  if (!mainForm_ || key < 0 || key > 0xFFFF) return;
  std::uint16_t k = static_cast<std::uint16_t>(key);
  heldKeys_.reset(k);
  Handle([&] { mainForm_->FormKeyUp(k); });
  Paint();
}

void Application::MouseDown(int x, int y) {
  if (!mainForm_) return;
  captured_ = mainForm_->ControlAt(x, y);
  if (captured_) {
    Control* c = captured_;
    Handle([&] { c->MouseDown(x, y); });
  }
  Paint();
}

void Application::MouseUp(int x, int y) {
  if (!mainForm_) return;
  Control* c = captured_;
  captured_ = nullptr;
  if (c) Handle([&] { c->MouseUp(x, y); });
  Paint();
}

void Application::MouseMove(int x, int y) {
  if (!mainForm_) return;
  const Control* c = mainForm_->ControlAt(x, y);
  const Cursor wanted = c ? c->GetCursor() : Cursor::Default;
  if (wanted != cursor_) {
    cursor_ = wanted;
    backend_->SetCursor(wanted);
  }
}

void Application::FocusLost() {
  if (!mainForm_) return;
  Handle([&] { mainForm_->FormDeactivate(); });
  Paint();
}

Timer* Application::NextDueTimer(std::int64_t now) {
  if (!mainForm_) return nullptr;
  Timer* best = nullptr;
  for (Timer* t : mainForm_->Timers()) {
    if (!t->Enabled() || t->Interval() <= 0 || t->Deadline() > now) continue;
    if (!best || t->Deadline() < best->Deadline()) best = t;  // ties: creation order
  }
  return best;
}

void Application::RunDueTimers() {
  const std::int64_t now = backend_->Now();
  // Each due timer ticks once: a tick that came late is handled once and the
  // missed ones are dropped. Its next deadline lies after `now`, so the loop
  // ends.
  while (Timer* t = NextDueTimer(now)) {
    // The next deadline stays on the timer's own grid, so ticks do not drift.
    std::int64_t next = t->Deadline() + t->Interval();
    if (next <= now) next += ((now - next) / t->Interval() + 1) * t->Interval();
    t->SetDeadline(next);
    Paint();
    if (t->OnTimer) Handle(t->OnTimer);
    Paint();
  }
}

void Application::Advance(std::int64_t ms) {
  const std::int64_t target = backend_->Now() + ms;
  while (Timer* next = NextDueTimer(target)) {
    backend_->SetTime(next->Deadline());
    RunDueTimers();
  }
  backend_->SetTime(target);
  Paint();
}

}  // namespace tk
