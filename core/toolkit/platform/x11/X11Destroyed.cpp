// Windows of ours that another X client destroyed.
#include "toolkit/platform/x11/X11Destroyed.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "toolkit/platform/x11/X11Handles.h"

namespace tk {
namespace {

struct Watched {
  SDL_Window* window;  // null once a later window of SDL's has its address
  Window id;
  bool gone;
};

// The watched windows, never forgotten: errors about a window can arrive
// after we destroyed it ourselves, with the next reply from the server. A
// game opens a handful of windows in its life. Looked up by SDL's window,
// which the event loop asks about at every event, so that the question costs
// no call into SDL.
std::vector<Watched>& WatchedWindows() {
  static std::vector<Watched> windows;
  return windows;
}

XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    for (Watched& w : WatchedWindows()) {
      if (w.id == error->resourceid) {
        w.gone = true;
        return 0;
      }
    }
  }
  return previousHandler ? previousHandler(display, error) : 0;
}

Watched* Find(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  auto& all = WatchedWindows();
  auto it = std::find_if(all.begin(), all.end(),
                         [window](const Watched& w) { return w.window == window; });
  return it == all.end() ? nullptr : &*it;
}

}  // namespace

void InstallX11ErrorFilter() {
  const XErrorHandler current = XSetErrorHandler(OnXError);
  if (current != OnXError) previousHandler = current;
}

void WatchX11Window(SDL_Window* window) {
  X11Handles x;
  if (!GetX11Handles(window, x)) return;
  // A window destroyed before may have left its address to this one: its
  // record stays for its own late errors, but no longer answers for it.
  if (Watched* old = Find(window)) {
    if (old->id == x.window) return;
    old->window = nullptr;
  }
  WatchedWindows().push_back({window, x.window, false});
}

// SDL asks for DestroyNotify on its windows (StructureNotifyMask) but drops
// it; as a window-manager event it reaches us.
void HearX11Events() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowDestroyed(SDL_Window* window, const SDL_Event* event) {
  Watched* w = Find(window);
  if (!w) return false;
  if (event && event->type == SDL_SYSWMEVENT && event->syswm.msg &&
      event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == w->id) w->gone = true;
  }
  return w->gone;
}

void DestroySdlWindow(SDL_Window* window) {
  if (window == nullptr) return;
  if (Watched* w = Find(window); w && !w->gone) {
    X11Handles x;
    XWindowAttributes attributes;
    // A window that is gone fails with BadWindow, which OnXError notes.
    if (GetX11Handles(window, x) && !XGetWindowAttributes(x.display, x.window, &attributes)) {
      w->gone = true;
    }
  }
  if (X11WindowDestroyed(window)) return;
  SDL_DestroyWindow(window);
}

void QuitSdl() {
  const auto& all = WatchedWindows();
  if (std::none_of(all.begin(), all.end(), [](const Watched& w) { return w.gone; })) {
    SDL_Quit();
    return;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tk
