// The rendered tune and its sequencer, with a synthesizer made for the test:
// the tune comes out the same whoever renders it and in whatever pieces, each
// message reaches the synthesizer at its exact frame, the tail lasts until the
// notes have died away, and the synthesizer goes once the tune is all in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/Fixtures.h"
#include "toolkit/backend/Synth.h"
#include "toolkit/music/Midi.h"
#include "toolkit/music/RenderedTune.h"

namespace {

// A low rate keeps the numbers small: the longest tail is 3000 frames, a fade 20.
constexpr int kRate = 1000;
constexpr int kDying = 150;  // frames a released note takes to die away

// What the synthesizer was sent, and at which of its frames.
struct Heard {
  struct Sent {
    std::int64_t frame;
    int status;
    bool operator==(const Sent& o) const { return frame == o.frame && status == o.status; }
  };
  std::vector<Sent> sent;
  std::vector<std::int64_t> releases;
  std::atomic<bool> gone{false};  // the synthesizer has been let go
};

// A synthesizer whose sound says what it was sent and when: the left channel
// follows the notes held and the one dying away, the right counts the frames
// written while anything sounds. `endless`: a note that never dies away.
class FakeSynth : public tk::Synth {
 public:
  FakeSynth(Heard& heard, bool endless) : heard_(heard), endless_(endless) {}
  ~FakeSynth() override { heard_.gone = true; }

  void Send(const tk::MidiMessage& m, const std::vector<char>&) override {
    heard_.sent.push_back({written_, m.status});
    if ((m.status & 0xF0) == 0x90) ++held_;
    if ((m.status & 0xF0) == 0x80) --held_;
  }
  void ReleaseNotes() override {
    heard_.releases.push_back(written_);
    dying_ = held_ > 0 ? kDying : 0;
    held_ = 0;
  }
  void ResetControllers() override {}
  void Write(float* stereo, int frames) override {
    for (int i = 0; i < frames; ++i, ++written_) {
      stereo[2 * i] = 0.1f * held_ + 0.001f * dying_ + (endless_ ? 0.5f : 0.0f);
      const bool sounding = ActiveVoices() > 0;
      stereo[2 * i + 1] = sounding ? static_cast<float>(written_ % 4096) / 32768.0f : 0.0f;
      if (dying_ > 0) --dying_;
    }
  }
  int ActiveVoices() override { return endless_ ? 1 : held_ + (dying_ > 0 ? 1 : 0); }

 private:
  Heard& heard_;
  const bool endless_;
  std::int64_t written_ = 0;
  int held_ = 0;
  int dying_ = 0;
};

// Notes on and off at frames that fall on, beside and between the pieces of
// synthesis (256 frames) and of the worker (1024), and at the end (2500).
struct Fixture {
  tk::MidiTune tune;
  tk::TuneFrames times;
  std::vector<Heard::Sent> expected;

  Fixture() {
    const std::pair<std::int64_t, int> events[] = {
        {0, 0x90},    {0, 0xC0},    {255, 0x90},  {256, 0x80},  {700, 0xB0}, {1023, 0x90},
        {1024, 0x80}, {1024, 0x90}, {1777, 0x80}, {2499, 0x90}, {2500, 0x90}};
    for (const auto& [frame, status] : events) {
      tk::MidiMessage m;
      m.timeUs = frame * 1000;
      m.status = static_cast<std::uint8_t>(status);
      m.data1 = 60;
      tune.messages.push_back(m);
      times.due.push_back(frame);
      expected.push_back({frame, status});
    }
    tune.lengthUs = 2500000;
    times.lengthMs = 2500;
    times.endFrame = 2500;
  }
};

// The first `frames` frames of the rendered tune, played at full gain.
std::vector<float> Samples(tk::RenderedTune& rendered, std::int64_t frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames), 0.0f);
  float gain = 1.0f;
  rendered.Mix(0, static_cast<int>(frames), gain, 0.0f, out.data());
  return out;
}

TEST(RenderedTune, ComesOutTheSameWhoeverRendersItInWhateverPieces) {
  const Fixture f;
  struct Way {
    const char* what;
    std::function<void(tk::RenderedTune&)> render;
    bool letsGo;  // the synthesizer goes when this way has rendered it all
  };
  const Way ways[] = {
      {"all at once", [](tk::RenderedTune& r) { r.Finish(); }, true},
      {"the audio thread's blocks as it plays",
       [](tk::RenderedTune& r) {
         std::vector<float> block(2 * 1024);
         for (std::int64_t pos = 0; !r.Finished(); pos += 1024) {
           float gain = 1.0f;
           r.Mix(pos, 1024, gain, 0.0f, block.data());
         }
       },
       false},
      {"pieces of 7 frames",
       [](tk::RenderedTune& r) {
         for (std::int64_t upTo = 7; !r.Finished(); upTo += 7) r.RenderUntil(upTo);
       },
       false},
      {"the worker",
       [](tk::RenderedTune& r) {
         r.StartWorker();
         ASSERT_TRUE(fixture::WaitFor([&] { return r.Finished(); }, std::chrono::seconds(20)));
       },
       true},
  };
  std::vector<float> first;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Heard heard;
    tk::RenderedTune rendered(std::make_unique<FakeSynth>(heard, false), f.tune, f.times, kRate);
    EXPECT_EQ(rendered.Ready(), 0);
    way.render(rendered);
    if (way.letsGo) {
      EXPECT_TRUE(fixture::WaitFor([&] { return heard.gone.load(); }, std::chrono::seconds(20)))
          << "the synthesizer is kept after the tune is in memory";
    }
    EXPECT_EQ(heard.sent, f.expected) << "a message came at the wrong frame";
    EXPECT_EQ(heard.releases, std::vector<std::int64_t>{2500}) << "released at the end";
    // Synthesis goes in pieces of up to 256 frames; the tail ends with the
    // piece in which the last note has died away, and silence comes after.
    EXPECT_GE(rendered.End(), 2500 + kDying);
    EXPECT_LE(rendered.End(), 2500 + kDying + 256) << "the tail outlasts the notes";
    std::vector<float> samples = Samples(rendered, rendered.End() + 100);
    EXPECT_TRUE(std::all_of(samples.begin() + 2 * (2500 + kDying), samples.end(),
                            [](float v) { return v == 0.0f; }));
    samples.resize(2 * (2500 + kDying));
    if (first.empty()) {
      first = samples;
    } else {
      EXPECT_EQ(samples, first);
    }
  }
  // Kept as 16-bit samples.
  EXPECT_NEAR(first[2 * 1000], 0.1f, 1.0f / 32768) << "one note held at frame 1000";
  EXPECT_FLOAT_EQ(first[2 * (2500 + kDying) - 1], ((2500 + kDying - 1) % 4096) / 32768.0f)
      << "the right channel counts every frame up to the tail's end";
}

// A note that never dies away is cut where the space kept for the tail ends,
// fading out over its last 20 ms.
TEST(RenderedTune, AnEndlessTailFadesOutWhereItsSpaceEnds) {
  const Fixture f;
  Heard heard;
  tk::RenderedTune rendered(std::make_unique<FakeSynth>(heard, true), f.tune, f.times, kRate);
  rendered.Finish();
  EXPECT_TRUE(heard.gone);
  ASSERT_EQ(rendered.End(), 2500 + 3 * kRate);
  const std::vector<float> samples = Samples(rendered, rendered.End());
  const std::size_t last = samples.size() - 2;
  EXPECT_FLOAT_EQ(samples[last - 2 * 40], 0.5f) << "full before the fade";
  EXPECT_LT(samples[last - 2 * 10], samples[last - 2 * 19]) << "falling";
  EXPECT_LT(samples[last], 0.05f) << "all but silent at the end";
}

}  // namespace
