// The tune synthesized once into memory, for a tune that loops for as long as
// the game runs: every pass after the first replays the samples.
//
// Frames [0, endFrame) are the tune as a fresh synthesizer plays it from its
// start; then its notes are released and the sound is kept until it has died
// away (the tail). Stereo 16-bit samples.
//
// Rendering goes forward only and is the same whoever does it (the worker
// thread, the audio thread, or a caller that wants it all) and in whatever
// pieces: messages are sent at their exact frame. Frames before Ready() never
// change again, so readers take no lock. The synthesizer is used under a lock
// held for one piece at a time, and let go once the whole tune is in.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/backend/Synth.h"
#include "toolkit/music/Midi.h"
#include "toolkit/music/Sequencer.h"

namespace tk {

class RenderedTune {
 public:
  // Renders `tune` (`times` at `sampleRate`) with `synth`, a fresh synthesizer
  // that it owns until the tune is all in memory. `tune` and `times` outlive it.
  RenderedTune(std::unique_ptr<Synth> synth, const MidiTune& tune, const TuneFrames& times,
               int sampleRate);
  // Stops the worker.
  ~RenderedTune();
  RenderedTune(const RenderedTune&) = delete;
  RenderedTune& operator=(const RenderedTune&) = delete;

  // The bytes a tune of `endFrame` frames takes with its longest tail.
  static std::int64_t Bytes(std::int64_t endFrame, int sampleRate);

  // Frames rendered so far; they stay as they are.
  std::int64_t Ready() const { return ready_.load(std::memory_order_acquire); }
  // Where the tail ends: the capacity until rendering has found it.
  std::int64_t End() const { return end_.load(std::memory_order_acquire); }
  bool Finished() const { return Ready() == End(); }
  // Frames a fade in or out takes.
  int FadeFrames() const { return fadeFrames_; }

  // Makes sure that the frames before `upTo` (or all there are) are rendered,
  // synthesizing what is missing on the calling thread at once. For the audio
  // thread, which asks for one block at a time.
  void RenderUntil(std::int64_t upTo);
  // Adds `frames` frames from `pos` on to `out`, with a gain that moves by
  // `step` a frame, held within [0, 1]; renders them first if need be. Frames
  // past the tail are silence.
  void Mix(std::int64_t pos, int frames, float& gain, float step, float* out);

  // Renders the rest on a thread of its own, ahead of playing; the worker
  // lets the synthesizer go when it is done. `asBackground` runs first on the
  // worker's thread, to put it behind the game's own (Backend::BackgroundThread).
  void StartWorker(const std::function<void()>& asBackground = {});
  void StopWorker();
  // Renders whatever is missing on the calling thread, a piece at a time,
  // and lets the synthesizer go.
  void Finish();

 private:
  void Work(const std::function<void()>& asBackground);
  // Renders one worker's piece; false once the tune is all in.
  bool RenderPiece();
  void RenderLocked(std::int64_t upTo);
  // Keeps `n` frames rendered for frame `pos` on.
  void Store(std::int64_t pos, int n, const float* in);
  // Once the whole tune is in: the synthesizer and its sound font go.
  void ReleaseSynth();

  const std::int64_t endFrame_;
  const std::int64_t capacity_;
  const int fadeFrames_;
  std::unique_ptr<std::int16_t[]> samples_;

  std::mutex mutex_;              // held while the synthesizer renders
  std::unique_ptr<Synth> synth_;  // under mutex_; null once the whole tune is in and let go
  Sequencer sequencer_;           // under mutex_
  bool released_ = false;         // past the tune's end; under mutex_
  std::atomic<std::int64_t> ready_{0};
  std::atomic<std::int64_t> end_;
  std::atomic<bool> quit_{false};
  std::thread worker_;
};

}  // namespace tk
