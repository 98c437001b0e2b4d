// A headless backend whose audio is pulled as the games' SDL output pulls it:
// at 22050 Hz a thread renders a block of 512 frames every 23.2 ms while
// holding the output's lock. For the music device's tests beside a real audio
// thread (ThreadSanitizer runs them), and for measuring the game thread beside
// one.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/Fixtures.h"
#include "toolkit/headless/HeadlessBackend.h"
#include "toolkit/music/MediaPlayer.h"

namespace fixture {

class ThreadedAudioBackend : public tk::HeadlessBackend {
 public:
  static constexpr int kRate = 22050;
  // Frames the thread renders at a time: the SDL output's block.
  static constexpr int kBlock = tk::kAudioBlockFrames;

  std::unique_ptr<tk::AudioOutput> OpenAudio(tk::AudioRenderFn render, void* user) override {
    return std::make_unique<Output>(render, user, tape_);
  }

  // Keeps what the thread renders from now on, up to `frames` frames.
  void Record(std::size_t frames) {
    std::lock_guard<std::mutex> lock(tape_->mutex);
    tape_->samples.clear();
    tape_->samples.reserve(2 * frames);
    tape_->capacity = 2 * frames;
  }
  // What has been kept so far, interleaved stereo, in whole blocks.
  std::vector<float> Recorded() {
    std::lock_guard<std::mutex> lock(tape_->mutex);
    return tape_->samples;
  }
  // The loudest sample of the next half second the thread keeps (and of what
  // it keeps meanwhile); 0 when it does not keep that much within 20 s.
  float PeakOfNextHalfSecond() {
    const std::size_t before = Recorded().size();
    if (!WaitFor([&] { return Recorded().size() >= before + kRate; }, std::chrono::seconds(20))) {
      return 0.0f;
    }
    const std::vector<float> heard = Recorded();
    float peak = 0.0f;
    for (std::size_t i = before; i < heard.size(); ++i) peak = std::max(peak, std::abs(heard[i]));
    return peak;
  }

 private:
  struct Tape {
    std::mutex mutex;
    std::vector<float> samples;
    std::size_t capacity = 0;  // samples; the tape takes no more
  };

  class Output : public tk::AudioOutput {
   public:
    Output(tk::AudioRenderFn render, void* user, std::shared_ptr<Tape> tape)
        : tape_(std::move(tape)), thread_([this, render, user] {
            float block[2 * kBlock];
            auto due = std::chrono::steady_clock::now();
            while (!quit_) {
              {
                std::lock_guard<std::mutex> lock(mutex_);
                render(user, block, kBlock);
              }
              Keep(block);
              // Relative sleeps, each at most a block long, so that a clock
              // that stands still or jumps cannot hold the thread forever.
              due += kBlockTime;
              const auto now = std::chrono::steady_clock::now();
              if (due > now) {
                std::this_thread::sleep_for(
                    std::min<std::chrono::steady_clock::duration>(due - now, kBlockTime));
              } else if (now - due > std::chrono::seconds(1)) {
                due = now;  // far behind: start the pace afresh
              }
            }
          }) {}
    ~Output() override {
      quit_ = true;
      thread_.join();
    }
    int SampleRate() const override { return kRate; }
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

   private:
    static constexpr std::chrono::microseconds kBlockTime{kBlock * 1000000LL / kRate};

    void Keep(const float* block) {
      std::lock_guard<std::mutex> lock(tape_->mutex);
      if (tape_->samples.size() + 2 * kBlock > tape_->capacity) return;
      tape_->samples.insert(tape_->samples.end(), block, block + 2 * kBlock);
    }

    std::shared_ptr<Tape> tape_;
    std::mutex mutex_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
  };

  std::shared_ptr<Tape> tape_ = std::make_shared<Tape>();
};

// Opens `player` on Music.mid, has its tune rendered ahead and plays it
// until it stands 300 ms in; false when it does not get there within 20 s.
inline bool PlayBesideTheThread(tk::MediaPlayer& player) {
  player.Open();
  player.StartRendering();
  player.Play();
  return WaitFor([&] { return player.Position() >= 300; }, std::chrono::seconds(20));
}

}  // namespace fixture
