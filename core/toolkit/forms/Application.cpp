// The event loop and the one dispatch path of the toolkit.
#include "toolkit/forms/Application.h"

#include <limits>

#include "toolkit/backend/VirtualKeys.h"
#include "toolkit/forms/Controls.h"
#include "toolkit/forms/MessageBox.h"

namespace tk {

// The message box while it is open: its picture, whether the mouse holds its
// button, and what closed it once it is closed.
struct Application::OpenBox {
  MessageBoxPicture picture;
  bool pressed = false;
  BoxClosedBy by = BoxClosedBy::Player;
};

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
  if (ShowMessage(title_, ErrorBoxText(text)) == BoxClosedBy::EndRequest) Terminate(0);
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
  Loop();
}

BoxClosedBy Application::ShowMessage(const std::string& title, const std::string& text) {
  OpenBox box{MessageBoxPicture(text, backend_->Text())};
  if (!backend_->OpenBox(title, text, box.picture.Pixels())) return BoxClosedBy::Player;
  box_ = &box;
  try {
    Loop();
  } catch (...) {
    box_ = nullptr;
    backend_->CloseBox(false);
    throw;
  }
  box_ = nullptr;
  backend_->CloseBox(box.by == BoxClosedBy::Player);
  // The box is modal: what was typed or clicked behind it and not yet handed
  // out must not run afterwards either.
  backend_->DropInput();
  return box.by;
}

void Application::Loop() {
  OpenBox* const box = box_;
  for (;;) {
    // While a box is open the timers wait: the game stands still behind it.
    const Timer* next = box ? nullptr : NextDueTimer(std::numeric_limits<std::int64_t>::max());
    Event ev;
    if (backend_->WaitEvent(ev, next ? next->Deadline() : -1)) {
      if (!box) {
        Dispatch(ev);
      } else if (BoxEvent(ev)) {
        return;
      }
    }
    if (!box) RunDueTimers();
  }
}

void Application::Dispatch(const Event& ev) {
  if (ev.box) return;  // for a box that has closed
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
      if (mainForm_ && windowOpen_) {
        backend_->Present(mainForm_->Canvas(), mainForm_->Canvas().Bounds(), false);
      }
      break;
    case EventKind::Close:
      break;  // a box's, and no box is open
    case EventKind::Quit:
      // Closing a borderless window from outside (the window manager) ends the program.
      Terminate(0);
  }
}

bool Application::BoxEvent(const Event& ev) {
  OpenBox& box = *box_;
  const auto close = [&box](BoxClosedBy by) {
    box.by = by;
    return true;
  };
  if (ev.kind == EventKind::Quit) return close(BoxClosedBy::EndRequest);
  const Surface& pixels = box.picture.Pixels();
  const Rect& ok = box.picture.OkButton();
  // A press of OK ends where the mouse lets go, over either window: SDL
  // reports the release to the window under the pointer. Only over OK itself
  // does it close the box.
  if (ev.kind == EventKind::MouseUp) {
    if (!box.pressed) return false;
    box.pressed = false;
    box.picture.PressOk(false);
    backend_->PresentBox(pixels, ok);
    return ev.box && ok.Contains(ev.x, ev.y) && close(BoxClosedBy::Player);
  }
  if (!ev.box) {
    // The game window keeps its picture behind the box; its input is dropped.
    if (ev.kind == EventKind::Expose) Dispatch(ev);
    return false;
  }
  switch (ev.kind) {
    case EventKind::KeyDown:
      if (ev.key == vk::Enter || ev.key == vk::Space || ev.key == vk::Escape) {
        return close(BoxClosedBy::Player);
      }
      return false;
    case EventKind::MouseDown:
      if (!ok.Contains(ev.x, ev.y)) return false;
      box.pressed = true;
      box.picture.PressOk(true);
      backend_->PresentBox(pixels, ok);
      return false;
    case EventKind::Expose:
      backend_->PresentBox(pixels, pixels.Bounds());
      return false;
    case EventKind::Close:
      return close(BoxClosedBy::Player);
    default:
      return false;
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
