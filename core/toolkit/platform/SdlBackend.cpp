// The SDL backend. The window is a colour-keyed shaped window drawn in
// software: a GL path would recreate the window and lose its shape.
#include "toolkit/platform/SdlBackend.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <cstdio>

#include "toolkit/Errors.h"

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

class SdlAudio : public AudioOutput {
 public:
  SdlAudio(SDL_AudioDeviceID dev, int rate, AudioRenderFn render, void* user)
      : dev_(dev), rate_(rate), render_(render), user_(user) {}
  ~SdlAudio() override { SDL_CloseAudioDevice(dev_); }
  int SampleRate() const override { return rate_; }
  void Lock() override { SDL_LockAudioDevice(dev_); }
  void Unlock() override { SDL_UnlockAudioDevice(dev_); }
  void Start() { SDL_PauseAudioDevice(dev_, 0); }

  static void Callback(void* self, Uint8* stream, int len) {
    auto* a = static_cast<SdlAudio*>(self);
    a->render_(a->user_, reinterpret_cast<float*>(stream),
               len / static_cast<int>(2 * sizeof(float)));
  }
  SDL_AudioDeviceID dev_;

 private:
  int rate_;
  AudioRenderFn render_;
  void* user_;
};

class SdlBackend : public Backend {
 public:
  SdlBackend() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      throw Exception(std::string("Cannot start the display: ") + SDL_GetError());
    }
  }
  ~SdlBackend() override {
    for (SDL_Cursor* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
    if (shape_) SDL_FreeSurface(shape_);
    if (source_) SDL_FreeSurface(source_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  std::int64_t Now() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  ScreenSize PrimaryScreen() override {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
    return {r.w, r.h};
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
    // The box is modal: keys and clicks that reached the game window while it
    // was open (the window may keep the focus) must not run afterwards.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  void OpenWindow(const std::string& title, const Rect& bounds, const Surface& surface,
                  Color transparent) override {
    transparent_ = transparent;
    window_ = SDL_CreateShapedWindow(title.c_str(), bounds.left, bounds.top, bounds.width,
                                     bounds.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    shaped_ = window_ != nullptr;
    if (!window_) {
      // Without shape support the window still works; banners then show their
      // letters in the key colour instead of as holes.
      window_ = SDL_CreateWindow(title.c_str(), bounds.left, bounds.top, bounds.width,
                                 bounds.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    }
    if (!window_) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
    shape_ = SDL_CreateRGBSurfaceWithFormat(0, bounds.width, bounds.height, 32,
                                            SDL_PIXELFORMAT_ARGB8888);
    if (shaped_) UpdateShape(surface);
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);  // the first shape call moves it
    Copy(surface, surface.Bounds());
    SDL_ShowWindow(window_);
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);
    SDL_RaiseWindow(window_);
    Copy(surface, surface.Bounds());
    SDL_UpdateWindowSurface(window_);
  }

  void Present(const Surface& surface, const Rect& changed, bool shapeChanged) override {
    if (!window_) return;
    if (shapeChanged && shaped_) UpdateShape(surface);
    const Rect area = shapeChanged ? surface.Bounds() : changed;
    if (area.Empty()) return;
    Copy(surface, area);
    SDL_Rect r{area.left, area.top, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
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
      SDL_Event e;
      int got;
      if (deadline < 0) {
        got = SDL_WaitEvent(&e);
      } else {
        const std::int64_t wait = deadline - Now();
        got = wait <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(wait));
      }
      if (!got) return false;
      if (Translate(e, out)) return true;
      if (deadline >= 0 && Now() >= deadline) return false;
    }
  }

  std::unique_ptr<AudioOutput> OpenAudio(AudioRenderFn render, void* user) override {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      throw EMCIDeviceError(std::string("No audio output is available: ") + SDL_GetError());
    }
    // 22050 Hz is plenty for the General MIDI font's samples and halves the
    // synthesizer's work; SDL converts to whatever the sound card runs at.
    constexpr int kRate = 22050;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    auto audio = std::make_unique<SdlAudio>(0, kRate, render, user);
    want.callback = &SdlAudio::Callback;
    want.userdata = audio.get();
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
      throw EMCIDeviceError(std::string("No audio output device could be opened: ") +
                            SDL_GetError());
    }
    audio->dev_ = dev;
    audio->Start();
    return audio;
  }

 private:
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
        return false;
      case SDL_QUIT:
        out.kind = EventKind::Quit;
        return true;
      default:
        return false;
    }
  }

  // Copies `area` of the surface into the window's own pixels.
  void Copy(const Surface& surface, const Rect& area) {
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws) return;
    // One wrapper over the form's pixels, made once: their address never changes.
    if (!source_ || source_->pixels != surface.Data()) {
      if (source_) SDL_FreeSurface(source_);
      source_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(surface.Data()),
                                                   surface.Width(), surface.Height(), 24,
                                                   surface.Pitch(), SDL_PIXELFORMAT_RGB24);
      if (!source_) return;
    }
    SDL_Rect r{area.left, area.top, area.width, area.height};
    SDL_Rect d = r;
    SDL_BlitSurface(source_, &r, ws, &d);
  }

  void UpdateShape(const Surface& surface) {
    if (!shape_) return;
    SDL_LockSurface(shape_);
    const std::uint8_t* p = surface.Data();
    for (int y = 0; y < surface.Height(); ++y) {
      auto* row =
          reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(shape_->pixels) + y * shape_->pitch);
      for (int x = 0; x < surface.Width(); ++x, p += 3) {
        const bool hole =
            p[0] == transparent_.r && p[1] == transparent_.g && p[2] == transparent_.b;
        row[x] = hole ? 0xFFFF00FFu : 0xFF000000u;
      }
    }
    SDL_UnlockSurface(shape_);
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeColorKey;
    mode.parameters.colorKey = SDL_Color{255, 0, 255, 255};
    SDL_SetWindowShape(window_, shape_, &mode);
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* shape_ = nullptr;
  SDL_Surface* source_ = nullptr;
  bool shaped_ = false;
  Color transparent_ = clFuchsia;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace tk
