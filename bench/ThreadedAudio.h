// A headless backend whose audio is pulled as the games' SDL output pulls it:
// at 22050 Hz a thread renders a block of 1024 frames every 46.4 ms while
// holding the output's lock. For measuring the game thread beside a real
// audio thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/HeadlessBackend.h"

namespace bench {

class ThreadedAudioBackend : public tk::HeadlessBackend {
 public:
  std::unique_ptr<tk::AudioOutput> OpenAudio(tk::AudioRenderFn render, void* user) override {
    return std::make_unique<Output>(render, user);
  }

 private:
  class Output : public tk::AudioOutput {
   public:
    Output(tk::AudioRenderFn render, void* user)
        : thread_([this, render, user] {
            float block[2 * 1024];
            auto due = std::chrono::steady_clock::now();
            while (!quit_) {
              {
                std::lock_guard<std::mutex> lock(mutex_);
                render(user, block, 1024);
              }
              due += std::chrono::microseconds(46440);
              std::this_thread::sleep_until(due);
            }
          }) {}
    ~Output() override {
      quit_ = true;
      thread_.join();
    }
    int SampleRate() const override { return 22050; }
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

   private:
    std::mutex mutex_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
  };
};

}  // namespace bench
