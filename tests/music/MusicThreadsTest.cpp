// The music device beside a real audio thread, as the games run it: the
// output renders on a thread of its own, the instruments load on the device's
// loader thread and the tune is rendered ahead by its worker. ./run test runs
// these under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Form1.h"
#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/backend/Synth.h"
#include "toolkit/music/MediaPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Mode = tk::MediaPlayer::Mode;
using Backend = fixture::ThreadedAudioBackend;
using fixture::WaitFor;

// How long `call` took on the calling thread.
std::chrono::milliseconds Took(const std::function<void()>& call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A threaded output whose instruments load only when the test lets them: the
// slow load of a busy machine, as long as a test needs it.
class SlowInstruments : public Backend {
 public:
  std::unique_ptr<tk::Synth> MakeSynth(const tk::SoundFontImage& soundFont, int rate,
                                       std::string& failure) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      asked_ = true;
      // Bounded, so that a test that fails before letting go still ends.
      opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    return fixture::ThreadedAudioBackend::MakeSynth(soundFont, rate, failure);
  }
  void LetLoad() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  bool asked_ = false;
};

// A threaded output that counts the synthesizers alive.
class CountedInstruments : public Backend {
 public:
  std::unique_ptr<tk::Synth> MakeSynth(const tk::SoundFontImage& soundFont, int rate,
                                       std::string& failure) override {
    std::unique_ptr<tk::Synth> made =
        fixture::ThreadedAudioBackend::MakeSynth(soundFont, rate, failure);
    return made ? std::make_unique<Counted>(std::move(made), alive_) : nullptr;
  }
  int Alive() const { return alive_.load(); }

 private:
  class Counted : public tk::Synth {
   public:
    Counted(std::unique_ptr<tk::Synth> synth, std::atomic<int>& alive)
        : synth_(std::move(synth)), alive_(alive) {
      ++alive_;
    }
    ~Counted() override {
      synth_.reset();
      --alive_;
    }
    void Send(const tk::MidiMessage& m, const std::vector<char>& sysex) override {
      synth_->Send(m, sysex);
    }
    void ReleaseNotes() override { synth_->ReleaseNotes(); }
    void ResetControllers() override { synth_->ResetControllers(); }
    void Write(float* stereo, int frames) override { synth_->Write(stereo, frames); }
    int ActiveVoices() override { return synth_->ActiveVoices(); }

   private:
    std::unique_ptr<tk::Synth> synth_;
    std::atomic<int>& alive_;
  };

  std::atomic<int> alive_{0};
};

// Space pressed while the instruments are still loading: nothing the game
// thread calls waits for them beyond the device's short wait for the first
// note, the round runs, and once they are in the tune plays from its start.
TEST(MusicThreads, SpaceWhileTheInstrumentsLoadHoldsUpNothing) {
  // Far above the device's own wait for the instruments (250 ms), far below
  // the load, which lasts until the test lets it finish.
  constexpr std::chrono::milliseconds kBound{1000};
  // The device's bounded wait for the instruments ends at a time of the
  // steady clock; under a shifted clock it would wait for the shift.
  if (const std::string faked = fixture::FakedClock(); !faked.empty()) GTEST_SKIP() << faked;
  const fixture::WorkDir dir;
  fixture::WriteGameFiles();

  // What the tune sounds like from its start, rendered on demand.
  std::vector<float> start;
  {
    tk::HeadlessBackend headless;
    headless.SetSampleRate(Backend::kRate);
    tk::MediaPlayer player(headless);
    player.Open();
    player.Play();
    start = headless.RecordAudioMs(300);
  }

  auto owned = std::make_unique<SlowInstruments>();
  SlowInstruments& backend = *owned;
  fixture::Game<solo::TForm1> g(std::move(owned));
  tk::MediaPlayer& music = g->MediaPlayer1;
  const std::size_t block = 2 * Backend::kBlock;
  backend.Record(Backend::kRate * 8);
  g.Key(vk::F2);
  EXPECT_LT(Took([&] { g.Key(vk::Space); }), kBound);
  ASSERT_TRUE(WaitFor([&] { return backend.Asked(); }, kBound)) << "the load has begun";
  EXPECT_TRUE(g->Timer1.Enabled()) << "the round runs";
  // The audio thread goes on rendering the tune that is to play.
  const std::size_t rendered = backend.Recorded().size();
  ASSERT_TRUE(WaitFor([&] { return backend.Recorded().size() >= rendered + 2 * block; }, kBound))
      << "the audio thread waits for the instruments";
  // The round's ticks, each with the loop check, and a pause and a resume.
  for (int tick = 0; tick < 10; ++tick) {
    EXPECT_LT(Took([&] { g.Advance(20); }), kBound);
  }
  EXPECT_LT(Took([&] { g.Key(vk::P); }), kBound);
  EXPECT_EQ(music.GetMode(), Mode::Paused);
  EXPECT_LT(Took([&] { g.Key(vk::P); }), kBound);
  EXPECT_LT(Took([&] { g.Advance(20); }), kBound);
  // Meanwhile the tune is playing and stands at its start, short of its end.
  EXPECT_EQ(music.GetMode(), Mode::Playing);
  EXPECT_EQ(music.Position(), 0);

  backend.LetLoad();
  ASSERT_TRUE(WaitFor([&] { return music.Position() >= 500; }, std::chrono::seconds(20)))
      << "the tune plays once the instruments are in";
  EXPECT_EQ(music.GetMode(), Mode::Playing);
  const std::vector<float> heard = backend.Recorded();
  // Silence while they loaded, then the tune from its very first sample.
  std::size_t first = 0;
  while (first + block <= heard.size() &&
         std::all_of(heard.begin() + first, heard.begin() + first + block,
                     [](float v) { return v == 0.0f; })) {
    first += block;
  }
  ASSERT_LT(first + start.size(), heard.size());
  EXPECT_TRUE(std::equal(start.begin(), start.end(), heard.begin() + first))
      << "the tune does not start from its beginning";
}

// A round beside the audio thread: the worker renders the tune while it
// plays, pauses, stops and starts over, and the audio thread renders between
// any two calls; once the tune is all in memory the synthesizer goes, and the
// tune plays on.
TEST(MusicThreads, OnceTheTuneIsInMemoryTheSynthesizerGoes) {
  const fixture::WorkDir dir;
  fixture::WriteFile("Music.mid", fixture::ShortTune(2.0));
  CountedInstruments backend;
  backend.Record(Backend::kRate * 60);
  // `call`, then two blocks of the audio thread.
  auto thenAudio = [&](const std::function<void()>& call) {
    call();
    const std::size_t heard = backend.Recorded().size();
    ASSERT_TRUE(WaitFor([&] { return backend.Recorded().size() >= heard + 4 * Backend::kBlock; },
                        std::chrono::seconds(20)));
  };
  tk::MediaPlayer player(backend);
  player.Open();
  player.StartRendering();
  thenAudio([&] { player.Play(); });
  ASSERT_TRUE(WaitFor([&] { return player.Position() >= 300; }, std::chrono::seconds(20)));
  thenAudio([&] { player.Pause(); });
  thenAudio([&] { player.Play(); });
  thenAudio([&] { player.Stop(); });
  thenAudio([&] { MusicLoopCheck(player); });
  thenAudio([&] { player.SeekToStart(); });
  thenAudio([&] { player.Play(); });
  player.FinishRendering();  // beside the worker and the audio thread
  EXPECT_TRUE(player.Rendered());
  ASSERT_TRUE(WaitFor([&] { return backend.Alive() == 0; }, std::chrono::seconds(20)))
      << "the synthesizer is kept after the tune is in memory";

  EXPECT_GT(backend.PeakOfNextHalfSecond(), 0.01f) << "and the tune plays on";
  player.Close();
}

// A tune too long to keep is synthesized live for as long as it is open.
TEST(MusicThreads, ATunePlayedLiveKeepsItsSynthesizer) {
  const fixture::WorkDir dir;
  fixture::WriteFile("Music.mid", fixture::ShortTune(420.0));
  CountedInstruments backend;
  tk::MediaPlayer player(backend);
  ASSERT_TRUE(fixture::PlayBesideTheThread(player));
  EXPECT_FALSE(player.Rendered());
  EXPECT_EQ(backend.Alive(), 1);
  player.Close();
  EXPECT_EQ(backend.Alive(), 0);
}

}  // namespace
