// The sound output through SDL, its opening, and its return after the sound
// server has gone away.
#include "toolkit/platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <string>

#include "toolkit/base/Errors.h"
#include "toolkit/base/StartTrace.h"

namespace tk {
namespace {

// Starts SDL's audio driver, the one that SDL_AUDIODRIVER or the hint names.
// sdl2-compat turns SDL's window-manager events off when a subsystem starts,
// and the X events of a destroyed window come as those (X11Destroyed.h): they
// stay as they were.
bool StartAudioDriver() {
  const Uint8 windowManagerEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY);
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_EventState(SDL_SYSWMEVENT, windowManagerEvents);
  return started;
}

}  // namespace

SdlAudio::SdlAudio(AudioRenderFn render, void* user, AudioWatch& watch)
    : render_(render), user_(user), watch_(watch) {
  watch_.Watch(this);
}

SdlAudio::~SdlAudio() {
  if (dev_ != 0) SDL_CloseAudioDevice(dev_);
  watch_.Unwatch(this);
}

void SdlAudio::Lock() {
  if (dev_ != 0) SDL_LockAudioDevice(dev_);
}

void SdlAudio::Unlock() {
  if (dev_ != 0) SDL_UnlockAudioDevice(dev_);
}

bool SdlAudio::Open() {
  const SDL_AudioDeviceID dev = OpenPaused();
  if (dev == 0) return false;
  Started(dev);
  return true;
}

void SdlAudio::Started(SDL_AudioDeviceID dev) {
  dev_ = dev;
  lastCall_.store(static_cast<std::int64_t>(SDL_GetTicks64()), std::memory_order_relaxed);
  SDL_PauseAudioDevice(dev_, 0);
}

bool SdlAudio::Reopen() {
  // The driver is started afresh and asked again, the same driver, as
  // SDL_AUDIODRIVER or the hint that OpenSdlAudio set names it: the one of
  // SDL 2.32, and SDL3's under sdl2-compat, connect to the sound server once,
  // when the audio subsystem starts, and open every device over that
  // connection. After the server has died a device may even open on it, and
  // stay silent for ever once a new server runs. Stopping the driver closes
  // the lost device.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  dev_ = 0;
  if (!StartAudioDriver()) return false;
  const SDL_AudioDeviceID dev = OpenPaused();
  if (dev == 0) return false;
  lost = false;
  Started(dev);
  return true;
}

SDL_AudioDeviceID SdlAudio::OpenPaused() {
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kAudioBlockFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* a = static_cast<SdlAudio*>(self);
  a->lastCall_.store(static_cast<std::int64_t>(SDL_GetTicks64()), std::memory_order_relaxed);
  a->render_(a->user_, reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

std::unique_ptr<SdlAudio> OpenSdlAudio(AudioRenderFn render, void* user, AudioWatch& watch) {
  StartTraceSpan span("audio_open");
  auto audio = std::make_unique<SdlAudio>(render, user, watch);
  // A driver named by SDL_AUDIODRIVER is the only one tried.
  if (const char* named = SDL_getenv("SDL_AUDIODRIVER"); named != nullptr && *named != '\0') {
    if (StartAudioDriver() && audio->Open()) return audio;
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
    if (!StartAudioDriver()) {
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

void AudioWatch::Note(const SDL_Event& e) {
  // SDL2 names the open device that it lost. SDL3 reports the loss of the
  // sound server's device behind it, which sdl2-compat passes on as device 0:
  // that may be ours, and the output is opened again to be sure.
  if (e.type == SDL_AUDIODEVICEREMOVED && output_ && !e.adevice.iscapture &&
      (e.adevice.which == output_->Device() || e.adevice.which == 0) && !output_->lost) {
    output_->lost = true;
    reopenAt_ = static_cast<std::int64_t>(SDL_GetTicks64());
  }
}

void AudioWatch::Retry() {
  const auto now = static_cast<std::int64_t>(SDL_GetTicks64());
  // SDL's PipeWire driver keeps a stream whose server has died as open and
  // running, and never calls it again: the silence is the only sign.
  if (output_ && !output_->lost && output_->Device() != 0 && now >= output_->SilentUntil()) {
    output_->lost = true;
    reopenAt_ = now;
  }
  if (!output_ || !output_->lost || now < reopenAt_) return;
  reopenAt_ = now + 1000;
  output_->Reopen();
}

std::int64_t AudioWatch::WakeBy(std::int64_t deadline) const {
  if (!output_) return deadline;
  const std::int64_t at = output_->lost ? reopenAt_ : output_->SilentUntil();
  return deadline < 0 || at < deadline ? at : deadline;
}

}  // namespace tk
