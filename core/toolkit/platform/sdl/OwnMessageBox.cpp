// The toolkit's own message box: its window and its event loop.
#include "toolkit/platform/sdl/OwnMessageBox.h"

#include <SDL.h>

#include <optional>

#include "toolkit/backend/DesktopScale.h"
#include "toolkit/base/Errors.h"
#include "toolkit/forms/MessageBox.h"
#include "toolkit/platform/text/SystemText.h"
#include "toolkit/platform/sdl/WindowPixels.h"
#include "toolkit/platform/x11/X11Destroyed.h"

namespace tk {
namespace {

// The window an event is for; 0 for events of no window.
Uint32 TargetWindow(const SDL_Event& e) {
  // Events of other types, mouse motion among them, give 0. SDL numbers its windows from 1, so 0
  // never equals the box's id and the loop below passes over them.
  switch (e.type) {
    case SDL_KEYDOWN:
      return e.key.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    default:
      return 0;
  }
}

}  // namespace

// Blocks until the box is closed. The answer starts as Player and becomes EndRequest only on a
// quit event or when the parent is closed or destroyed; a box that cannot be made also answers
// Player, so the caller carries on as if it had been read.
BoxClosedBy ShowOwnMessageBox(const std::string& title, const std::string& text,
                              SDL_Window* parent, const std::function<void()>& redrawParent,
                              AudioWatch& audio, int scale) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return BoxClosedBy::Player;
  MessageBoxPicture box(text, SystemText());
  const Surface& pic = box.Pixels();
  // Hidden until its pixels are attached. The window is the picture times `scale`: a picture of
  // 200 by 80 at scale 2 asks for 400 by 160.
  SDL_Window* w = SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pic.Width() * scale,
      pic.Height() * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | HighDensityFlag());
  if (!w) return BoxClosedBy::Player;
  WindowPixels pixels;
  try {
    pixels.Attach(w, pic.Width(), pic.Height(), std::nullopt, scale);
  } catch (const Exception&) {
    SDL_DestroyWindow(w);
    return BoxClosedBy::Player;  // the message is on stderr already
  }
  // Needs the created window, and must come before the loop: X11WindowDestroyed answers false for
  // a window that is not watched.
  WatchX11Window(w);
  if (parent) SDL_SetWindowModalFor(w, parent);
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  pixels.Show(pic, pic.Bounds());
  const Uint32 id = SDL_GetWindowID(w);
  const Uint32 parentId = parent ? SDL_GetWindowID(parent) : 0;
  const Rect& ok = box.OkButton();
  bool pressed = false;
  BoxClosedBy by = BoxClosedBy::Player;
  for (bool open = true; open;) {
    SDL_Event e;
    audio.Retry();
    // A tenth of a second at most between looks at a signal that came while
    // SDL was not waiting.
    if (!SDL_WaitEventTimeout(&e, 100)) {
      // A failed request can mark the parent as gone without any event, so it is looked at on idle
      // turns too. A null parent gives false.
      if (X11WindowDestroyed(parent)) {
        by = BoxClosedBy::EndRequest;
        break;
      }
      continue;
    }
    audio.Note(e);
    const bool parentClosed = e.type == SDL_WINDOWEVENT && parentId != 0 &&
                              e.window.windowID == parentId &&
                              e.window.event == SDL_WINDOWEVENT_CLOSE;
    // The quit event has already left the queue here, so the return value alone carries the
    // request to the caller.
    if (e.type == SDL_QUIT || parentClosed || X11WindowDestroyed(parent, &e)) {
      by = BoxClosedBy::EndRequest;
      break;
    }
    if (X11WindowDestroyed(w, &e)) break;  // as if its close box was pressed
    // This loop takes the parent's events as well, so the parent is repainted from here while the
    // box is open.
    if (e.type == SDL_WINDOWEVENT && e.window.windowID != id && parent &&
        e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      redrawParent();
    }
    if (TargetWindow(e) != id) continue;
    switch (e.type) {
      case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE) {
          open = false;
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT &&
            ok.Contains(ClientCoordinate(e.button.x, scale), ClientCoordinate(e.button.y, scale))) {
          pressed = true;
          box.PressOk(true);
          pixels.Show(pic, ok);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        // A release anywhere ends the press, but only one over the button closes the box: dragging
        // off it cancels, and a press begun elsewhere does nothing.
        if (pressed && e.button.button == SDL_BUTTON_LEFT) {
          pressed = false;
          box.PressOk(false);
          pixels.Show(pic, ok);
          if (ok.Contains(ClientCoordinate(e.button.x, scale),
                          ClientCoordinate(e.button.y, scale))) {
            open = false;
          }
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          pixels.Show(pic, pic.Bounds());
        }
        break;
      default:
        break;
    }
  }
  pixels.Detach();
  DestroySdlWindow(w);
  // After an end request the parent may no longer exist, so it is left alone.
  if (parent && by == BoxClosedBy::Player) SDL_RaiseWindow(parent);
  return by;
}

}  // namespace tk
