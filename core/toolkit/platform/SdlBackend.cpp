// The SDL backend. The window is a colour-keyed shaped window drawn in
// software: a GL path would recreate the window and lose its shape.
#include "toolkit/platform/SdlBackend.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Errors.h"
#include "toolkit/MessageBox.h"
#include "toolkit/StartTrace.h"
#include "toolkit/platform/X11Window.h"

namespace tk {

int VirtualKeyFromSdl(int k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);  // one code whatever the case
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
  if (k >= SDLK_F13 && k <= SDLK_F24) return 124 + (k - SDLK_F13);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 17;
    case SDLK_LALT:
    case SDLK_RALT:
      return 18;
    case SDLK_PAUSE:
      return 19;
    case SDLK_CAPSLOCK:
      return 20;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_SPACE:
      return 32;
    case SDLK_PAGEUP:
      return 33;
    case SDLK_PAGEDOWN:
      return 34;
    case SDLK_END:
      return 35;
    case SDLK_HOME:
      return 36;
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    case SDLK_PRINTSCREEN:
      return 44;
    case SDLK_INSERT:
      return 45;
    case SDLK_DELETE:
      return 46;
    case SDLK_LGUI:
      return 91;
    case SDLK_RGUI:
      return 92;
    case SDLK_APPLICATION:
      return 93;
    case SDLK_KP_0:
      return 96;
    case SDLK_KP_MULTIPLY:
      return 106;
    case SDLK_KP_PLUS:
      return 107;
    case SDLK_KP_MINUS:
      return 109;
    case SDLK_KP_PERIOD:
      return 110;
    case SDLK_KP_DIVIDE:
      return 111;
    case SDLK_NUMLOCKCLEAR:
      return 144;
    case SDLK_SCROLLLOCK:
      return 145;
    case SDLK_SEMICOLON:
      return 186;
    case SDLK_EQUALS:
      return 187;
    case SDLK_COMMA:
      return 188;
    case SDLK_MINUS:
      return 189;
    case SDLK_PERIOD:
      return 190;
    case SDLK_SLASH:
      return 191;
    case SDLK_BACKQUOTE:
      return 192;
    case SDLK_LEFTBRACKET:
      return 219;
    case SDLK_BACKSLASH:
      return 220;
    case SDLK_RIGHTBRACKET:
      return 221;
    case SDLK_QUOTE:
      return 222;
    default:
      return -1;
  }
}

namespace {

// Whether the RGB pixel at `p` is of colour `c`.
bool IsColour(const std::uint8_t* p, Color c) {
  return Color{p[0], p[1], p[2]} == c;
}

// Shows a Surface in an SDL window. Where the video driver gives the window
// pixels of its own (X11) they are written directly, which keeps the window's
// shape. Where it does not (Wayland, with the software framebuffer turned off)
// a renderer draws a texture; there the see-through colour becomes transparent
// pixels, as Wayland windows have no shape. A window that can be drawn neither
// way is an error, never a silent blank window.
class WindowPixels {
 public:
  WindowPixels() = default;
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;
  ~WindowPixels() { Detach(); }

  // Throws Exception when the window cannot be drawn.
  void Attach(SDL_Window* window, int width, int height, std::optional<Color> transparent) {
    Detach();
    window_ = window;
    width_ = width;
    height_ = height;
    transparent_ = transparent;
    if (SDL_GetWindowSurface(window_) != nullptr) return;
    const std::string surfaceError = SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
    }
    if (!texture_) {
      const std::string why = SDL_GetError();
      Detach();
      throw Exception("Cannot draw the window on this display (" +
                      std::string(SDL_GetCurrentVideoDriver()) +
                      "): " + (why.empty() ? surfaceError : why));
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // alpha goes to the compositor
    argb_.assign(static_cast<std::size_t>(width) * height, 0);
  }

  void Detach() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (source_) SDL_FreeSurface(source_);
    texture_ = nullptr;
    renderer_ = nullptr;
    source_ = nullptr;
    window_ = nullptr;
  }

  // Shows `area` of `surface` (of the attached size) in the window.
  void Show(const Surface& surface, const Rect& area) {
    if (!window_ || area.Empty()) return;
    if (renderer_) {
      ShowThroughRenderer(surface, area);
      return;
    }
    if (!Copy(surface, area)) return;
    SDL_Rect r{area.left, area.top, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }

  // The whole picture for a window about to be shown. X drops what is drawn
  // into a window that is not mapped yet, so the window's own pixels are only
  // made ready here and go out with Reveal, once it is; a renderer's picture
  // goes with the window.
  void Prepare(const Surface& surface) {
    if (renderer_) {
      Show(surface, surface.Bounds());
    } else {
      Copy(surface, surface.Bounds());
    }
  }
  void Reveal(const Surface& surface) {
    if (renderer_) {
      Show(surface, surface.Bounds());
    } else if (window_) {
      SDL_UpdateWindowSurface(window_);
    }
  }

 private:
  // Copies `area` of the form's pixels into the window's own; false when the
  // window has none.
  bool Copy(const Surface& surface, const Rect& area) {
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws) return false;
    // One wrapper over the form's pixels, made once: their address never changes.
    if (!source_ || source_->pixels != surface.Data()) {
      if (source_) SDL_FreeSurface(source_);
      source_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(surface.Data()),
                                                   surface.Width(), surface.Height(), 24,
                                                   surface.Pitch(), SDL_PIXELFORMAT_RGB24);
      if (!source_) return false;
    }
    SDL_Rect r{area.left, area.top, area.width, area.height};
    SDL_Rect d = r;
    return SDL_BlitSurface(source_, &r, ws, &d) == 0;
  }

  void ShowThroughRenderer(const Surface& surface, const Rect& wanted) {
    const Rect area = wanted.Intersect({0, 0, width_, height_});
    for (int y = area.top; y < area.Bottom(); ++y) {
      const std::uint8_t* p = surface.Data() + y * surface.Pitch() + area.left * 3;
      std::uint32_t* out = &argb_[static_cast<std::size_t>(y) * width_ + area.left];
      for (int x = 0; x < area.width; ++x, p += 3) {
        const bool hole = transparent_ && IsColour(p, *transparent_);
        out[x] = hole ? 0u : 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
      }
    }
    SDL_Rect r{area.left, area.top, area.width, area.height};
    SDL_UpdateTexture(texture_, &r, &argb_[static_cast<std::size_t>(area.top) * width_ + area.left],
                      width_ * 4);
    // The back buffer holds nothing after a present: the whole texture each time.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::optional<Color> transparent_;
  SDL_Surface* source_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> argb_;
};

// The output the media player renders into. When SDL loses the device (the
// sound server went away) its thread goes on calling the render function at
// the output's pace into nowhere, so the tune keeps its place, and Reopen
// swaps a new device in. Where Reopen has to start SDL's audio driver afresh,
// the lost device ends with it, and until an output opens the tune waits
// where it is.
class SdlAudio : public AudioOutput {
 public:
  SdlAudio(AudioRenderFn render, void* user, SdlAudio** registration)
      : render_(render), user_(user), registration_(registration) {
    *registration_ = this;
  }
  ~SdlAudio() override {
    if (dev_ != 0) SDL_CloseAudioDevice(dev_);
    *registration_ = nullptr;
  }
  int SampleRate() const override { return kRate; }
  // Without a device (between a driver's restart and the next open) no
  // render function runs, so there is nothing to lock.
  void Lock() override {
    if (dev_ != 0) SDL_LockAudioDevice(dev_);
  }
  void Unlock() override {
    if (dev_ != 0) SDL_UnlockAudioDevice(dev_);
  }

  // Opens the current driver's default output and starts it; false, with
  // SDL's error, when it cannot be opened.
  bool Open() {
    const SDL_AudioDeviceID dev = OpenPaused();
    if (dev == 0) return false;
    dev_ = dev;
    SDL_PauseAudioDevice(dev_, 0);
    return true;
  }
  // Replaces a lost device by the default output, if it can be opened now.
  // The old device's thread ends before the new one starts, so the render
  // function never runs twice at once.
  bool Reopen() {
    SDL_AudioDeviceID dev = SDL_WasInit(SDL_INIT_AUDIO) != 0 ? OpenPaused() : 0;
    if (dev != 0) {
      SDL_CloseAudioDevice(dev_);
    } else {
      // The driver may have lost the sound server itself. SDL 2.26's
      // PulseAudio driver connects anew for each device, but the one of
      // SDL 2.32 connects once, when the audio subsystem starts, and opens
      // every device over that connection: after the server has died no
      // device opens on it again, even once a new server runs. So the driver
      // is started afresh and asked again, the same driver, as
      // SDL_AUDIODRIVER or the hint that OpenAudio set names it. Stopping it
      // closes the lost device.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      dev_ = 0;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      dev = OpenPaused();
      if (dev == 0) return false;
    }
    dev_ = dev;
    lost = false;
    SDL_PauseAudioDevice(dev_, 0);
    return true;
  }
  SDL_AudioDeviceID Device() const { return dev_; }

  bool lost = false;  // SDL has reported the device removed

 private:
  // 22050 Hz is plenty for the General MIDI font's samples and halves the
  // synthesizer's work; SDL converts to whatever the output runs at.
  static constexpr int kRate = 22050;
  // 512 frames, 23 ms: the next note starts within one block plus what the
  // sound server holds, and the block is long enough not to run dry on a
  // busy machine.
  static constexpr int kBlockFrames = 512;

  SDL_AudioDeviceID OpenPaused() {
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlockFrames;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }

  static void Callback(void* self, Uint8* stream, int len) {
    auto* a = static_cast<SdlAudio*>(self);
    a->render_(a->user_, reinterpret_cast<float*>(stream),
               len / static_cast<int>(2 * sizeof(float)));
  }

  SDL_AudioDeviceID dev_ = 0;
  AudioRenderFn render_;
  void* user_;
  SdlAudio** registration_;  // the backend's pointer to its open output
};

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const Icon& icon) : icon_(icon) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL makes windows drawn through EGL opaque unless told otherwise; ours
    // let the desktop show through the banners' letters.
    SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
    StartTraceSpan span("sdl_video_init");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      throw Exception(std::string("Cannot start the display: ") + SDL_GetError());
    }
    // Where a renderer draws the window (Wayland), its see-through pixels are
    // transparent ones, which needs a drawing surface with alpha. After the
    // video start, which sets every drawing attribute back to its default.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  }
  ~SdlBackend() override {
    for (SDL_Cursor* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
    if (shape_) SDL_FreeSurface(shape_);
    pixels_.Detach();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  std::int64_t Now() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  ScreenSize PrimaryScreen() override {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
    return {r.w, r.h};
  }

  // False on SDL's dummy and offscreen drivers: a box there would wait for an
  // OK that nobody can see or press.
  static bool HasScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "dummy") != 0 &&
           SDL_strcmp(driver, "offscreen") != 0;
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_) != 0 &&
        HasScreen()) {
      // The system's box needs core fonts on X11 and a dialog helper on
      // Wayland; without them the player gets ours.
      ShowOwnMessageBox(title, text);
    }
    // The box is modal: keys and clicks that reached the game window while it
    // was open (the window may keep the focus) must not run afterwards.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  void OpenWindow(const std::string& title, const Rect& bounds, const Surface& surface,
                  Color transparent) override {
    transparent_ = transparent;
    StartTraceSpan span("open_window");
    const auto create = [&](auto createWindow) {
      return createWindow(title.c_str(), bounds.left, bounds.top, bounds.width, bounds.height,
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    };
    // On Xwayland the window's holes show the desktop only if it has alpha
    // (see X11Window.h); a window without it still plays.
    if (const std::string visual = XwaylandAlphaVisual(); !visual.empty()) {
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
      window_ = create(SDL_CreateShapedWindow);
      SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    }
    if (!window_) window_ = create(SDL_CreateShapedWindow);
    shaped_ = window_ != nullptr;
    if (!window_) {
      // Without shape support the window still works; banners then show their
      // letters in the key colour instead of as holes.
      window_ = create(SDL_CreateWindow);
    }
    if (!window_) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    SetIcon();
    StartTraceMark("window_created");
    // A window without see-through pixels needs no shape yet: a shaped window
    // is a plain rectangle until it is given one.
    if (shaped_ && HasHoles(surface)) UpdateShape(surface);
    StartTraceMark("shape_set");
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);  // SDL made it off the screen
    pixels_.Attach(window_, bounds.width, bounds.height,
                   shaped_ ? std::nullopt : std::optional<Color>(transparent));
    surface_ = &surface;
    pixels_.Prepare(surface);
    StartTraceMark("before_show");
    SDL_ShowWindow(window_);
    StartTraceMark("shown");
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);
    SDL_RaiseWindow(window_);
    pixels_.Reveal(surface);
    StartTraceMark("presented");
  }

  void Present(const Surface& surface, const Rect& changed, bool shapeChanged) override {
    if (!window_) return;
    if (shapeChanged && shaped_) UpdateShape(surface);
    const Rect area = shapeChanged ? surface.Bounds() : changed;
    surface_ = &surface;
    pixels_.Show(surface, area);
  }

  void SetCursor(Cursor cursor) override {
    const int i = cursor == Cursor::HandPoint ? 1 : 0;
    if (!cursors_[i]) {
      cursors_[i] = SDL_CreateSystemCursor(i ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
  }

  bool WaitEvent(Event& out, std::int64_t deadline) override {
    for (;;) {
      // A lost sound output is tried again at most once a second, between
      // events, so the game never waits for the sound server.
      std::int64_t until = deadline;
      RetryLostAudio();
      if (audio_ && audio_->lost && (until < 0 || reopenAt_ < until)) until = reopenAt_;
      SDL_Event e;
      int got;
      if (until < 0) {
        got = SDL_WaitEvent(&e);
      } else {
        const std::int64_t wait = until - Now();
        got = wait <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(wait));
      }
      if (!got) {
        if (until != deadline) continue;  // only the retry was due
        return false;
      }
      if (Translate(e, out)) return true;
      if (deadline >= 0 && Now() >= deadline) return false;
    }
  }

  std::unique_ptr<AudioOutput> OpenAudio(AudioRenderFn render, void* user) override {
    StartTraceSpan span("audio_open");
    auto audio = std::make_unique<SdlAudio>(render, user, &audio_);
    // A driver named by SDL_AUDIODRIVER is the only one tried.
    if (const char* named = SDL_getenv("SDL_AUDIODRIVER"); named != nullptr && *named != '\0') {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && audio->Open()) return audio;
      throw EMCIDeviceError(std::string("No sound output could be opened. Tried ") + named + ": " +
                            SDL_GetError());
    }
    // Otherwise every driver in SDL's order: the first one that starts may
    // still have no output (ALSA without a sound card) while a later one has.
    // The player learns what was tried, not just the last failure.
    std::string tried;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
      const std::string driver = SDL_GetAudioDriver(i);
      if (driver == "dummy" || driver == "disk") continue;  // no sound at all
      SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
      std::string why;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = "not available";
      } else if (audio->Open()) {
        return audio;
      } else {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
      tried += (tried.empty() ? "" : "; ") + driver + " (" + why + ")";
    }
    throw EMCIDeviceError(
        "No sound output could be opened: there is no sound server or sound card to play "
        "the music on. Tried " +
        (tried.empty() ? std::string("no driver") : tried));
  }

 private:
  // Opens a lost sound output again when its retry is due: at most once a second.
  void RetryLostAudio() {
    if (!audio_ || !audio_->lost || Now() < reopenAt_) return;
    reopenAt_ = Now() + 1000;
    audio_->Reopen();
  }

  bool Translate(const SDL_Event& e, Event& out) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int key = VirtualKeyFromSdl(e.key.keysym.sym);
        if (key < 0) return false;
        out.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out.key = key;
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
        out.x = e.button.x;
        out.y = e.button.y;
        return true;
      case SDL_MOUSEMOTION:
        out.kind = EventKind::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          out.kind = EventKind::Expose;
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.kind = EventKind::FocusLost;
          return true;
        }
        return false;
      case SDL_AUDIODEVICEREMOVED:
        if (audio_ && !e.adevice.iscapture && e.adevice.which == audio_->Device() &&
            !audio_->lost) {
          audio_->lost = true;
          reopenAt_ = Now();
        }
        return false;
      case SDL_QUIT:
        out.kind = EventKind::Quit;
        return true;
      default:
        return false;
    }
  }

  // Our own modal box: a small window with the message and an OK button,
  // closed by Enter, Space, Esc, the button or the window's close box. Events
  // of the game window wait meanwhile, except that it is shown again when
  // uncovered.
  void ShowOwnMessageBox(const std::string& title, const std::string& text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    MessageBoxPicture box(text);
    const Surface& pic = box.Pixels();
    SDL_Window* w =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pic.Width(),
                         pic.Height(), SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!w) return;
    WindowPixels pixels;
    try {
      pixels.Attach(w, pic.Width(), pic.Height(), std::nullopt);
    } catch (const Exception&) {
      SDL_DestroyWindow(w);
      return;  // the message is on stderr already
    }
    if (window_) SDL_SetWindowModalFor(w, window_);
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    pixels.Show(pic, pic.Bounds());
    const Uint32 id = SDL_GetWindowID(w);
    bool pressed = false;
    for (bool open = true; open;) {
      SDL_Event e;
      RetryLostAudio();
      if (!SDL_WaitEventTimeout(&e, 1000)) continue;
      if (e.type == SDL_AUDIODEVICEREMOVED) {
        Event ignored;
        Translate(e, ignored);
      }
      if (e.type == SDL_WINDOWEVENT && e.window.windowID != id && window_ && surface_ &&
          e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        pixels_.Show(*surface_, surface_->Bounds());
      }
      const Uint32 target = e.type == SDL_KEYDOWN ? e.key.windowID
                            : e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP
                                ? e.button.windowID
                            : e.type == SDL_WINDOWEVENT ? e.window.windowID
                                                        : 0;
      if (target != id) continue;
      const Rect& ok = box.OkButton();
      switch (e.type) {
        case SDL_KEYDOWN: {
          const SDL_Keycode k = e.key.keysym.sym;
          if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE) {
            open = false;
          }
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT && ok.Contains(e.button.x, e.button.y)) {
            pressed = true;
            box.PressOk(true);
            pixels.Show(pic, ok);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (pressed && e.button.button == SDL_BUTTON_LEFT) {
            pressed = false;
            box.PressOk(false);
            pixels.Show(pic, ok);
            if (ok.Contains(e.button.x, e.button.y)) open = false;
          }
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
              e.window.event == SDL_WINDOWEVENT_SHOWN) {
            pixels.Show(pic, pic.Bounds());
          }
          break;
        default:
          break;
      }
    }
    pixels.Detach();
    SDL_DestroyWindow(w);
    if (window_) SDL_RaiseWindow(window_);
  }

  // The window's shape as SDL takes it: one byte a pixel, 1 where the window
  // is see-through. A quarter of the memory of a colour surface, which the
  // window's start would otherwise have to touch.
  static SDL_Surface* CreateShapeSurface(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    if (!s) return nullptr;
    const SDL_Color colours[2] = {{0, 0, 0, 255}, {255, 0, 255, 255}};
    if (SDL_SetPaletteColors(s->format->palette, colours, 0, 2) != 0) {
      SDL_FreeSurface(s);
      return nullptr;
    }
    return s;
  }

  bool HasHoles(const Surface& surface) const {
    const std::uint8_t* end = surface.Data() + surface.Height() * surface.Pitch();
    for (const std::uint8_t* p = surface.Data(); p != end; p += 3) {
      if (IsColour(p, transparent_)) return true;
    }
    return false;
  }

  void UpdateShape(const Surface& surface) {
    if (!shape_) shape_ = CreateShapeSurface(surface.Width(), surface.Height());
    if (!shape_) return;
    StartTraceSpan span("shape");
    SDL_LockSurface(shape_);
    const std::uint8_t* p = surface.Data();
    for (int y = 0; y < surface.Height(); ++y) {
      auto* row = static_cast<std::uint8_t*>(shape_->pixels) + y * shape_->pitch;
      for (int x = 0; x < surface.Width(); ++x, p += 3) {
        row[x] = IsColour(p, transparent_);
      }
    }
    SDL_UnlockSurface(shape_);
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeColorKey;
    mode.parameters.colorKey = SDL_Color{255, 0, 255, 255};
    // SDL's first shape call puts the window back where it was created; a
    // window that is already on the screen, perhaps moved, stays where it is.
    const bool keepPlace = !hadShape_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
    int x = 0, y = 0;
    if (keepPlace) SDL_GetWindowPosition(window_, &x, &y);
    SDL_SetWindowShape(window_, shape_, &mode);
    MatchInputShape(window_);
    if (keepPlace) SDL_SetWindowPosition(window_, x, y);
    hadShape_ = true;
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
  SDL_Surface* shape_ = nullptr;
  WindowPixels pixels_;
  const Surface* surface_ = nullptr;  // the form's pixels, last shown
  bool shaped_ = false;
  bool hadShape_ = false;  // SDL_SetWindowShape has been called
  Color transparent_ = clFuchsia;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
  SdlAudio* audio_ = nullptr;  // the open sound output, if any
  std::int64_t reopenAt_ = 0;  // when a lost output is tried again (ms of Now())
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const Icon& icon) {
  return std::make_unique<SdlBackend>(icon);
}

}  // namespace tk
