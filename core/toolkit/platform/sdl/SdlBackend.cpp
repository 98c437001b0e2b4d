// The SDL backend: the game window (its shape, pixels and icon), the message
// box's window, the input events and the sound output. The window is a colour-keyed
// shaped window drawn in software: a GL path would recreate the window and
// lose its shape.
#include "toolkit/platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "toolkit/backend/DesktopScale.h"
#include "toolkit/base/Errors.h"
#include "toolkit/base/StartTrace.h"
#include "toolkit/platform/fluidsynth/FluidSynth.h"
#include "toolkit/platform/sdl/CursorTheme.h"
#include "toolkit/platform/sdl/SdlAudio.h"
#include "toolkit/platform/sdl/SdlKeys.h"
#include "toolkit/platform/sdl/WindowPixels.h"
#include "toolkit/platform/sdl/WindowShape.h"
#include "toolkit/platform/text/SystemText.h"
#include "toolkit/platform/x11/X11Destroyed.h"
#include "toolkit/platform/x11/X11Window.h"

namespace tk {

namespace {

class SdlBackend : public Backend {
 public:
  SdlBackend(const Icon& icon, const std::string& appName) : icon_(icon) {
    // The name the sound mixer shows for the music: every audio driver reads
    // it (PulseAudio's would find it alone, PipeWire's would say "SDL
    // Application"). SDL_APP_NAME in the environment still comes first.
    SDL_SetHint(SDL_HINT_APP_NAME, appName.c_str());
    ChooseVideoDriver();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL makes windows drawn through EGL opaque unless told otherwise; ours
    // let the desktop show through the banners' letters.
    SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
    InstallX11ErrorFilter();
    StartTraceSpan span("sdl_video_init");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      throw Exception(std::string("Cannot start the display: ") + SDL_GetError());
    }
    // Where a renderer draws the window (Wayland), its see-through pixels are
    // transparent ones, which needs a drawing surface with alpha. After the
    // video start, which sets every drawing attribute back to its default.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    HearX11Events();
    HangUpEndsTheGame();
  }
  ~SdlBackend() override {
    for (SDL_Cursor* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
    CloseBox(false);
    pixels_.Detach();
    DestroySdlWindow(window_);
    if (hangUpHandled_) std::signal(SIGHUP, SIG_DFL);
    QuitSdl();
  }

  std::int64_t Now() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  // SDL lists the RandR primary output first on X11, and the first output
  // when none is primary. The form asks before its window is shown, to place
  // it: the game window is made here, hidden, so that the desktop's scale is
  // read over its connection (see Scale).
  Screen PrimaryScreen() override {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
    if (!window_ && IsX11()) MakeWindow(kClientWidth, kClientHeight);
    return {r.w, r.h, r.x, r.y, Scale()};
  }

  // False on SDL's dummy and offscreen drivers: a box there would wait for an
  // OK that nobody can see or press.
  static bool HasScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "dummy") != 0 &&
           SDL_strcmp(driver, "offscreen") != 0;
  }

  // The toolkit's own box, on X11 and Wayland alike. It lives in this
  // process, so it hears a request to end the program while it is open, and
  // it goes with the program however that ends; the system's box (SDL's) is
  // a process of its own on X11 and Wayland that waits for its OK and stays
  // on the screen when the game is killed.
  bool OpenBox(const std::string& title, const std::string&, const Surface& picture) override {
    if (!HasScreen() || box_) return false;
    const int scale = Scale();
    box_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            picture.Width() * scale, picture.Height() * scale,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | HighDensityFlag());
    if (!box_) return false;
    try {
      boxPixels_.Attach(box_, picture.Width(), picture.Height(), std::nullopt, scale);
    } catch (const Exception&) {
      SDL_DestroyWindow(box_);
      box_ = nullptr;
      return false;  // the message is on stderr already
    }
    WatchX11Window(box_);
    // A box belongs to the game window once the player can see it; the
    // window made early to learn the scale (see PrimaryScreen) is not yet.
    if (shown_) SDL_SetWindowModalFor(box_, window_);
    SDL_ShowWindow(box_);
    SDL_RaiseWindow(box_);
    boxPixels_.Show(picture, picture.Bounds());
    return true;
  }

  void PresentBox(const Surface& picture, const Rect& changed) override {
    if (box_) boxPixels_.Show(picture, changed);
  }

  void CloseBox(bool raiseWindow) override {
    if (!box_) return;
    boxPixels_.Detach();
    DestroySdlWindow(box_);
    box_ = nullptr;
    if (raiseWindow && shown_) SDL_RaiseWindow(window_);
  }

  // The game window may keep the focus while the box is open.
  void DropInput() override {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  void OpenWindow(const std::string& title, const Rect& bounds, const Surface& surface,
                  Color transparent) override {
    transparent_ = transparent;
    StartTraceSpan span("open_window");
    const int scale = Scale();
    MakeWindow(bounds.width * scale, bounds.height * scale);
    if (!window_) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    SDL_SetWindowTitle(window_, title.c_str());
    // A window without see-through pixels needs no shape yet: a shaped window
    // is a plain rectangle until it is given one.
    if (shaped_ && WindowShape::HasHoles(surface, transparent_)) {
      shape_.Update(window_, surface, transparent_, scale);
    }
    StartTraceMark("shape_set");
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);  // SDL made it off the screen
    pixels_.Attach(window_, bounds.width, bounds.height,
                   shaped_ ? std::nullopt : std::optional<Color>(transparent), scale);
    pixels_.Prepare(surface);
    StartTraceMark("before_show");
    SDL_ShowWindow(window_);
    shown_ = true;
    StartTraceMark("shown");
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);
    SDL_RaiseWindow(window_);
    pixels_.Reveal(surface);
    StartTraceMark("presented");
  }

  void Present(const Surface& surface, const Rect& changed, bool shapeChanged) override {
    if (!window_) return;
    if (shapeChanged && shaped_) shape_.Update(window_, surface, transparent_, Scale());
    const Rect area = shapeChanged ? surface.Bounds() : changed;
    pixels_.Show(surface, area);
  }

  // Where the hand cannot be shown (see HandCursorAvailable), the arrow stays.
  void SetCursor(Cursor cursor) override {
    if (cursor == Cursor::HandPoint && handAvailable_ < 0) handAvailable_ = HandCursorAvailable();
    const int i = cursor == Cursor::HandPoint && handAvailable_ == 1 ? 1 : 0;
    if (!cursors_[i]) {
      cursors_[i] = SDL_CreateSystemCursor(i ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
  }

  bool WaitEvent(Event& out, std::int64_t deadline) override {
    for (;;) {
      // A lost sound output is tried again at most once a second, between
      // events, so the game never waits for the sound server.
      audio_.Retry();
      if (X11WindowDestroyed(window_)) {
        out = Event{};  // Quit
        return true;
      }
      if (box_ && X11WindowDestroyed(box_)) {
        out = Event{};
        out.kind = EventKind::Close;  // as if its close box was pressed
        out.box = true;
        return true;
      }
      std::int64_t until = audio_.WakeBy(deadline);
      // While the box is open, a tenth of a second at most between looks at
      // a window destroyed by another client, which Xlib may have read off
      // the connection while SDL was not waiting.
      if (box_) until = until < 0 ? Now() + 100 : std::min(until, Now() + 100);
      SDL_Event e;
      int got;
      if (until < 0) {
        got = SDL_WaitEvent(&e);
      } else {
        const std::int64_t wait = until - Now();
        got = wait <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(wait));
      }
      if (!got) {
        if (until != deadline) continue;  // only a retry or a look was due
        return false;
      }
      if (Translate(e, out)) return true;
      if (deadline >= 0 && Now() >= deadline) return false;
    }
  }

  std::unique_ptr<AudioOutput> OpenAudio(AudioRenderFn render, void* user) override {
    return OpenSdlAudio(render, user, audio_);
  }

  TextRenderer& Text() override { return SystemText(); }
  void PrepareText() override { PrepareSystemText(); }

  std::unique_ptr<Synth> MakeSynth(const SoundFontImage& soundFont, int sampleRate,
                                   std::string& failure) override {
    return MakeFluidSynth(soundFont, sampleRate, failure);
  }
  std::string DefaultSoundFont() override { return FluidSynthDefaultSoundFont(); }

  // Ten nice levels below the process: behind the game's own threads, but
  // not the lowest priority, which a busy machine would starve for seconds.
  void BackgroundThread() override {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 10);
  }

 private:
  static bool IsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "x11") == 0;
  }

  // Screen pixels a client pixel, across and down, of the window's own
  // pixels: the desktop's factor on X11 (Xft.dpi), read once. 1 elsewhere:
  // on Wayland the compositor counts in the desktop's units and the window's
  // renderer fills the pixels it is given (HighDensityFlag).
  //
  // Xlib holds the X server's resource database, Xft.dpi in it, from the
  // moment SDL connected, but SDL's connection is to be had only through a
  // window: once the game window exists (PrimaryScreen makes it, hidden, at
  // the size of scale 1) no request more than before goes to the server. Asked
  // before that (a box shown by a start that fails), the scale comes over a
  // connection of its own, and a failed start makes no game window at all.
  int Scale() {
    if (scale_ != 0) return scale_;
    scale_ = 1;
    if (!IsX11()) return scale_;
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) == 0) scale_ = ScaleForDpi(XftDpi(window_), r.w, r.h);
    return scale_;
  }

  // Makes the game window, hidden, `width` x `height` screen pixels, without
  // a title yet; shaped on X11 where the server can. Leaves window_ null when
  // it cannot be made. A window made before at another size (see
  // PrimaryScreen) is made again: SDL 2.32 leaves a window that was never
  // shown at its first size when asked for another.
  void MakeWindow(int width, int height) {
    if (window_) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      if (w == width && h == height) return;
      DestroySdlWindow(window_);
      window_ = nullptr;
    }
    const auto create = [&](auto createWindow) {
      return createWindow(nullptr, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | HighDensityFlag());
    };
    // On Xwayland the window's holes show the desktop only if it has alpha
    // (see X11Window.h); a window without it still plays.
    const auto createWithAlpha = [&](const std::string& visual) {
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
      window_ = create(SDL_CreateShapedWindow);
      SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    };
    const std::string visual = XwaylandAlphaVisual();
    if (!visual.empty()) createWithAlpha(visual);
    if (!window_) window_ = create(SDL_CreateShapedWindow);
    // An Xwayland that the environment did not name tells by its extension,
    // over the window's connection; the window is then made again.
    if (window_ && visual.empty()) {
      if (const std::string found = XwaylandAlphaVisual(window_); !found.empty()) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        createWithAlpha(found);
        if (!window_) window_ = create(SDL_CreateShapedWindow);
      }
    }
    // Shapes are X11's. SDL3 makes a shaped window on Wayland too, where
    // SDL2 does not, and cuts the shape itself over the picture in the
    // desktop's units, its edges smoothed on an output at a larger scale.
    // Such a window is kept for its alpha, but given no shape: as on SDL2,
    // its see-through pixels are transparent ones (WindowPixels).
    shaped_ = window_ != nullptr && IsX11();
    if (!window_) {
      // Without a shape the window still works: where a renderer draws it
      // (Wayland) the letters are transparent pixels, elsewhere they show in
      // the key colour instead of as holes.
      window_ = create(SDL_CreateWindow);
    }
    if (!window_) return;
    WatchX11Window(window_);
    SetIcon();
    StartTraceMark("window_created");
  }

  // Whether an event of window `id` is for the box's window.
  bool ForBox(Uint32 id) const { return box_ != nullptr && id != 0 && id == SDL_GetWindowID(box_); }

  bool Translate(const SDL_Event& e, Event& out) {
    out = Event{};
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        const int key = VirtualKeyFromSdl(k.sym, k.scancode, (k.mod & KMOD_NUM) != 0);
        if (key < 0) return false;
        out.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out.box = ForBox(e.key.windowID);
        out.key = key;
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
        out.box = ForBox(e.button.windowID);
        out.x = ClientCoordinate(e.button.x, Scale());
        out.y = ClientCoordinate(e.button.y, Scale());
        return true;
      case SDL_MOUSEMOTION:
        out.kind = EventKind::MouseMove;
        out.box = ForBox(e.motion.windowID);
        out.x = ClientCoordinate(e.motion.x, Scale());
        out.y = ClientCoordinate(e.motion.y, Scale());
        return true;
      case SDL_WINDOWEVENT:
        out.box = ForBox(e.window.windowID);
        // A new size in pixels, too, where the compositor gives the window
        // its pixels (Wayland): a compositor may tell the output's scale only
        // after the first frame, and the renderer then has more to fill.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out.kind = EventKind::Expose;
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.kind = EventKind::FocusLost;
          return true;
        }
        // The box's close box closes the box. The game window's close request
        // ends the program; SDL sends no quit event for it while the box, a
        // second window, is open.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.kind = out.box ? EventKind::Close : EventKind::Quit;
          return true;
        }
        return false;
      case SDL_AUDIODEVICEREMOVED:
        audio_.Note(e);
        return false;
      case SDL_QUIT:
        out.kind = EventKind::Quit;
        return true;
      case SDL_SYSWMEVENT:
        // The game window destroyed by another client: the end a close
        // request gives. The box's: as if its close box was pressed.
        if (X11WindowDestroyed(window_, &e)) {
          out.kind = EventKind::Quit;
          return true;
        }
        if (box_ && X11WindowDestroyed(box_, &e)) {
          out.kind = EventKind::Close;
          out.box = true;
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  // X11 wherever there is an X server, Wayland only where there is none: the
  // same choice on SDL2 and on SDL3 under sdl2-compat, whose own order puts
  // Wayland first. Only X11 lets the game centre its window on the primary
  // monitor and cut its see-through letters as the rules want them; a
  // Wayland compositor places its windows itself. SDL3 would also try
  // Wayland first where there is no Wayland at all, and its library then
  // complains on stderr. SDL_VIDEODRIVER in the environment still decides.
  //
  // On Wayland, a window of SDL3's counts its size in the desktop's units, as
  // SDL2's does; sdl2-compat would count it in the output's pixels, which
  // shows the game at half its size on a desktop at twice the scale. That one
  // is set in the environment, where the player may have set it already:
  // sdl2-compat sets the hint itself when SDL starts, over one of ours. SDL2
  // knows no such name. Before any thread of ours runs.
  static void ChooseVideoDriver() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    setenv("SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY", "0", /*overwrite=*/0);
  }

  // A hang-up (the terminal or the session going away) ends the game as
  // SIGTERM does, through SDL's handler for SIGTERM, which turns it into a
  // quit event (SDL's handler itself ignores SIGHUP). Where SIGHUP is ignored
  // (nohup) it stays ignored.
  void HangUpEndsTheGame() {
    struct sigaction term = {}, hup = {};
    if (sigaction(SIGTERM, nullptr, &term) != 0 || sigaction(SIGHUP, nullptr, &hup) != 0) return;
    if (hup.sa_handler != SIG_DFL || term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) {
      return;
    }
    struct sigaction asTerm = {};
    asTerm.sa_handler = [](int) { std::raise(SIGTERM); };
    sigemptyset(&asTerm.sa_mask);
    hangUpHandled_ = sigaction(SIGHUP, &asTerm, nullptr) == 0;
  }

  // The window manager's icon (_NET_WM_ICON on X11); SDL copies the pixels.
  void SetIcon() {
    if (!icon_.rgba || icon_.width <= 0 || icon_.height <= 0) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon_.rgba),
                                                        icon_.width, icon_.height, 32,
                                                        icon_.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;  // a window without its icon still plays
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }

  Icon icon_;
  SDL_Window* window_ = nullptr;
  WindowShape shape_;
  int scale_ = 0;  // Scale(); 0 until it is read
  WindowPixels pixels_;
  SDL_Window* box_ = nullptr;  // the message box's window while it is open
  WindowPixels boxPixels_;
  bool shaped_ = false;  // the window has an X shape, cut by WindowShape
  bool shown_ = false;   // OpenWindow has shown the window
  Color transparent_ = clFuchsia;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
  int handAvailable_ = -1;      // HandCursorAvailable(); -1 until asked
  AudioWatch audio_;            // the open sound output, if any
  bool hangUpHandled_ = false;  // SIGHUP has SDL's SIGTERM handler
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const Icon& icon, const std::string& appName) {
  return std::make_unique<SdlBackend>(icon, appName);
}

void ShowSystemMessage(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace tk
