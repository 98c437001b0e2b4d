// The application object: creates the main form, runs the one event loop and
// the one dispatch path through which every key, click and timer tick reaches
// the form. Errors raised in a handler end that handler and are shown in an
// error box, a modal state of the same loop; the loop goes on.
#pragma once

#include <bitset>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "toolkit/backend/Backend.h"
#include "toolkit/base/Errors.h"
#include "toolkit/base/StartTrace.h"
#include "toolkit/forms/Form.h"

namespace tk {

class Application {
 public:
  // `title` is the program's name: the title of its window and error boxes.
  Application(std::unique_ptr<Backend> backend, std::string title);
  ~Application();

  Backend& GetBackend() { return *backend_; }
  Form* MainForm() { return mainForm_.get(); }

  // Creates the main form: constructs it with its controls, opens what opens
  // by itself (an error there propagates and the form is discarded), then runs
  // FormCreate as a handler.
  template <typename F, typename... Args>
  F& CreateForm(Args&&... args) {
    StartTraceMark("form_begin");
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    StartTraceMark("form_built");
    form->Loaded();
    StartTraceMark("device_open");
    F& ref = *form;
    mainForm_ = std::move(form);
    Handle([&ref] { ref.FormCreate(); });
    StartTraceMark("form_created");
    Paint();
    StartTraceMark("painted");
    return ref;
  }

  // Shows the main window and dispatches events until Terminate.
  void Run();
  // A modal message box with an OK button; returns when it is closed, saying
  // by what. While it is open the loop hands its events to the box: timers
  // wait, and keys and clicks that reach the game window are dropped.
  BoxClosedBy ShowMessage(const std::string& title, const std::string& text);
  // Ends the program at once from inside any handler: nothing after the call
  // runs. Unwinds to Run's caller (or the test) as ProgramEnded.
  [[noreturn]] void Terminate(int exitCode = 0);

  // The dispatch path. Each call handles one event to its end, then repaints.
  void KeyDown(int key);
  void KeyUp(int key);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void MouseMove(int x, int y);
  // The window has lost the keyboard focus.
  void FocusLost();
  // Delivers every timer tick due by the backend's current time, in deadline
  // order (ties in the order the timers were created), repainting before each.
  void RunDueTimers();

  // Virtual time for tests: moves the headless clock forward `ms` milliseconds,
  // delivering each tick at its own moment.
  void Advance(std::int64_t ms);

  // Runs `handler` as an event handler: an error ends it and is shown, a
  // toolkit error and any other (std::bad_alloc, say) alike.
  template <typename H>
  void Handle(H&& handler) {
    try {
      handler();
    } catch (const Exception& e) {
      ShowException(e);
    } catch (const std::exception& e) {
      ShowException(e);
    }
  }
  void ShowException(const Exception& e);
  void ShowException(const std::exception& e);

  // Repaints what is invalid and shows what changed.
  void Paint();

 private:
  struct OpenBox;

  // The event loop: waits for the next event or timer tick and hands it on,
  // to the box while one is open, else to the form. Returns when the box it
  // was entered for closes; outside a box it ends only by Terminate.
  void Loop();
  void Dispatch(const Event& ev);
  // An event while the box is open; true once the box has closed.
  bool BoxEvent(const Event& ev);
  Timer* NextDueTimer(std::int64_t now);
  // Shows `text` in a modal error box, after writing `logLine` to the error
  // log. The box takes the keyboard: every key held when it opened is
  // released, as when the window loses the focus.
  void ShowError(const std::string& text, const std::string& logLine);

  std::unique_ptr<Backend> backend_;
  std::string title_;
  std::unique_ptr<Form> mainForm_;
  bool windowOpen_ = false;
  bool shapeDirty_ = true;
  Control* captured_ = nullptr;  // the control the mouse button went down on
  Cursor cursor_ = Cursor::Default;
  std::bitset<0x10000> heldKeys_;  // keys down as the form saw them, by key code
  OpenBox* box_ = nullptr;         // the message box while it is open
};

}  // namespace tk
