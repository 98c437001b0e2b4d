// The sound output through SDL: the device the media player renders into,
// how it is opened, and the watch that opens it again when the sound server
// goes away and comes back.
#pragma once

#include <SDL_audio.h>
#include <SDL_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "toolkit/backend/Backend.h"

namespace tk {

class AudioWatch;

// The output the media player renders into. When SDL loses the device (the
// sound server went away) its thread may go on calling the render function
// at the output's pace into nowhere. Reopen starts SDL's audio driver afresh,
// which ends the lost device, and opens a new one; until an output opens the
// tune waits where it is.
class SdlAudio : public AudioOutput {
 public:
  // `watch` watches this output while it lives.
  SdlAudio(AudioRenderFn render, void* user, AudioWatch& watch);
  ~SdlAudio() override;
  int SampleRate() const override { return kRate; }
  // Without a device (between a driver's restart and the next open) no
  // render function runs, so there is nothing to lock.
  void Lock() override;
  void Unlock() override;

  // Opens the current driver's default output and starts it; false, with
  // SDL's error, when it cannot be opened.
  bool Open();
  // Replaces a lost device by the default output of a freshly started
  // driver, if it can be opened now. The old device's thread ends before the
  // new one starts, so the render function never runs twice at once.
  bool Reopen();
  SDL_AudioDeviceID Device() const { return dev_; }
  // When the open device counts as lost unless it asks for sound again
  // before (ms of SDL_GetTicks64). SDL's PipeWire driver, SDL2's and SDL3's,
  // reports nothing when the server dies: its stream just stops asking.
  std::int64_t SilentUntil() const { return lastCall_.load(std::memory_order_relaxed) + kSilentMs; }

  bool lost = false;  // SDL has reported the device removed, or it fell silent

 private:
  // 22050 Hz is plenty for the General MIDI font's samples and halves the
  // synthesizer's work; SDL converts to whatever the output runs at.
  static constexpr int kRate = 22050;
  // A running device asks for a block every 23 ms, and a sound server runs
  // its streams at least every few hundred; none waits this long.
  static constexpr std::int64_t kSilentMs = 1500;

  SDL_AudioDeviceID OpenPaused();
  static void Callback(void* self, Uint8* stream, int len);

  void Started(SDL_AudioDeviceID dev);
  SDL_AudioDeviceID dev_ = 0;
  // When the device was opened or last called the render function (ms of
  // SDL_GetTicks64); written by the audio thread.
  std::atomic<std::int64_t> lastCall_{0};
  AudioRenderFn render_;
  void* user_;
  AudioWatch& watch_;
};

// Opens the sound output: the driver named by SDL_AUDIODRIVER, or else the
// first of SDL's drivers that has one. Throws EMCIDeviceError, saying what
// was tried, when none has.
std::unique_ptr<SdlAudio> OpenSdlAudio(AudioRenderFn render, void* user, AudioWatch& watch);

// The backend's watch over its open output. A lost output is tried again at
// most once a second, between events, so the game never waits for the sound
// server.
class AudioWatch {
 public:
  // Notes that SDL removed the open output's device.
  void Note(const SDL_Event& event);
  // Counts a device that has stopped asking for sound as lost, and opens a
  // lost output again when its retry is due.
  void Retry();
  // When an event wait must end at the latest: `deadline` (ms of
  // SDL_GetTicks64, negative for never), or sooner for a retry or for a look
  // at whether the output still asks for sound.
  std::int64_t WakeBy(std::int64_t deadline) const;

  // The open output, from its opening to its end; there is one at a time.
  void Watch(SdlAudio* output) { output_ = output; }
  void Unwatch(const SdlAudio* output) {
    if (output_ == output) output_ = nullptr;
  }

 private:
  SdlAudio* output_ = nullptr;
  std::int64_t reopenAt_ = 0;  // when a lost output is tried again
};

}  // namespace tk
