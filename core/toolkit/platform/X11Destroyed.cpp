// Windows of ours that another X client destroyed.
#include "toolkit/platform/X11Destroyed.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace tk {
namespace {

struct Watched {
  Window id;
  bool gone;
};

// The watched windows, never forgotten: errors about a window can arrive
// after we destroyed it ourselves, with the next reply from the server. A
// game opens a handful of windows in its life.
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

Window X11Id(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return wm.info.x11.window;
}

Watched* Find(Window id) {
  auto& all = WatchedWindows();
  auto it = std::find_if(all.begin(), all.end(), [id](const Watched& w) { return w.id == id; });
  return it == all.end() ? nullptr : &*it;
}

}  // namespace

void InstallX11ErrorFilter() {
  const XErrorHandler current = XSetErrorHandler(OnXError);
  if (current != OnXError) previousHandler = current;
}

void WatchX11Window(SDL_Window* window) {
  const Window id = X11Id(window);
  if (id == 0 || Find(id)) return;
  WatchedWindows().push_back({id, false});
  // SDL asks for DestroyNotify on its windows (StructureNotifyMask) but drops
  // it; as a window-manager event it reaches us.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowDestroyed(SDL_Window* window, const SDL_Event* event) {
  const Window id = X11Id(window);
  Watched* w = id != 0 ? Find(id) : nullptr;
  if (!w) return false;
  if (event && event->type == SDL_SYSWMEVENT && event->syswm.msg &&
      event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == id) w->gone = true;
  }
  return w->gone;
}

}  // namespace tk
