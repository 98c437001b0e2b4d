// The MIDI device: reading tune files, the device's modes and positions, what
// comes out of the audio output, and the error for each way opening can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PlayForm.h"
#include "common/Fixtures.h"
#include "toolkit/backend/Synth.h"
#include "toolkit/base/Errors.h"
#include "toolkit/headless/FakeSynth.h"
#include "toolkit/headless/HeadlessBackend.h"
#include "toolkit/music/MediaPlayer.h"
#include "toolkit/music/Midi.h"

namespace {

namespace fs = std::filesystem;
using tk::MediaPlayer;
using Mode = tk::MediaPlayer::Mode;

// Standard MIDI Files byte by byte.
using namespace fixture::midi;
using fixture::SoundFontFile;

// The fixture tune, 1000 ms at 120 beats a minute: an organ (which sounds for
// as long as a key is held) plays C4 for half a second, then E4, which the tune
// never lets go of, up to the end marker.
std::string FixtureTune() {
  return Smf(0, 480,
             {Ev(0, {0xC0, 16}) + Ev(0, {0x90, 60, 100}) + Ev(480, {0x80, 60, 0}) +
              Ev(0, {0x90, 64, 100}) + EndOfTrack(480)});
}

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// ---- Reading MIDI files ----

struct TimingCase {
  const char* what;
  std::string file;
  std::int64_t lengthUs;
  std::vector<std::int64_t> messageTimesUs;  // the messages' times in playing order
  std::vector<int> statuses;                 // and their status bytes
};

TEST(MidiFile, ReadsTimesFromEveryKindOfFile) {
  const TimingCase cases[] = {
      {"the fixture", FixtureTune(), 1000000, {0, 0, 500000, 500000}, {0xC0, 0x90, 0x80, 0x90}},
      {"a tempo change halves the second beat",
       Smf(0, 96,
           {Ev(0, {0x90, 60, 1}) + Tempo(96, 250000) + Ev(0, {0x90, 62, 1}) + EndOfTrack(96)}),
       750000,
       {0, 500000},
       {0x90, 0x90}},
      {"running status",
       Smf(0, 96, {Ev(0, {0x91, 60, 1}) + Ev(96, {62, 1}) + EndOfTrack()}),
       500000,
       {0, 500000},
       {0x91, 0x91}},
      {"format 1 tracks play together under the first track's tempo",
       Smf(1, 96,
           {Tempo(0, 1000000) + EndOfTrack(96),
            Ev(48, {0x92, 60, 1}) + Ev(0, {0xB2, 7, 100}) + EndOfTrack(48)}),
       1000000,
       {500000, 500000},
       {0x92, 0xB2}},
      {"format 2 tracks play one after the other",
       Smf(2, 96, {Ev(0, {0x90, 60, 1}) + EndOfTrack(96), Ev(0, {0x90, 62, 1}) + EndOfTrack(96)}),
       1000000,
       {0, 500000},
       {0x90, 0x90}},
      {"SMPTE time: 25 frames of 40 ticks a second",
       Smf(0, 0xE728, {Ev(250, {0x90, 60, 1}) + EndOfTrack(250)}),
       500000,
       {250000},
       {0x90}},
      {"an unknown chunk is skipped; a track without an end marker ends at its last event",
       Smf(0, 96, {}).replace(11, 1, "\1") + Chunk("XFIH", "junk") +
           Chunk("MTrk", Ev(96, {0x90, 60, 1})),
       500000,
       {500000},
       {0x90}},
      {"system exclusive",
       Smf(0, 96, {Ev(0, {0xF0, 3, 0x7E, 0x7F, 0xF7}) + EndOfTrack()}),
       0,
       {0},
       {0xF0}},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.what);
    tk::MidiTune tune;
    const std::vector<std::uint8_t> bytes = Bytes(c.file);
    const tk::MidiCheck check = tk::ReadMidi(bytes.data(), bytes.size(), tune);
    ASSERT_TRUE(check.ok()) << check.detail;
    EXPECT_EQ(tune.lengthUs, c.lengthUs);
    std::vector<std::int64_t> times;
    std::vector<int> statuses;
    for (const tk::MidiMessage& m : tune.messages) {
      times.push_back(m.timeUs);
      statuses.push_back(m.status);
    }
    EXPECT_EQ(times, c.messageTimesUs);
    EXPECT_EQ(statuses, c.statuses);
  }
  tk::MidiTune tune;
  const std::vector<std::uint8_t> sysex = Bytes(Smf(0, 96, {Ev(0, {0xF0, 3, 0x7E, 0x7F, 0xF7})}));
  ASSERT_TRUE(tk::ReadMidi(sysex.data(), sysex.size(), tune).ok());
  EXPECT_EQ(std::string(tune.sysex.begin(), tune.sysex.end()), "\x7E\x7F");
}

struct FaultCase {
  std::string file;
  tk::MidiFault fault;
  const char* detail;
};

TEST(MidiFile, TellsWhatIsWrongWithABadFile) {
  const std::string good = FixtureTune();
  const std::string track = Ev(0, {0x90, 60, 1}) + EndOfTrack();
  const FaultCase cases[] = {
      {"", tk::MidiFault::NotMidi, "it does not start with a MIDI header"},
      {std::string("RIFF\4\0\0\0WAVE", 12), tk::MidiFault::NotMidi,
       "it is a RIFF file of another kind"},
      {std::string("RIFF\0\0\0\0RMID", 12), tk::MidiFault::NotMidi,
       "its RIFF form holds no MIDI data"},
      {std::string("RIFF\x10\0\0\0RMIDdata\4\0\0\0junk", 24), tk::MidiFault::NotMidi,
       "it does not start with a MIDI header"},
      {good.substr(0, 10), tk::MidiFault::Truncated, "the file ends inside its header"},
      {good.substr(0, 14), tk::MidiFault::Truncated, "the file ends before track 1"},
      {good.substr(0, 14 + 7), tk::MidiFault::Truncated, "the file ends before track 1"},
      {Smf(0, 96, {}).replace(11, 1, "\1") + Chunk("XFIH", "junk").substr(0, 10),
       tk::MidiFault::Truncated, "the file ends in the middle of a chunk"},
      // A track whose own length ends inside an event, short of the end of the file.
      {Smf(0, 96, {Ev(0, {0x90, 60})}), tk::MidiFault::Truncated,
       "track 1 ends in the middle of an event"},
      {Smf(3, 96, {track}), tk::MidiFault::Malformed, "it has the unknown format 3"},
      {Smf(1, 96, {}), tk::MidiFault::Malformed, "it has no tracks"},
      {Smf(0, 96, {track, track}), tk::MidiFault::Malformed,
       "a format 0 file must have exactly one track"},
      {Smf(0, 0, {track}), tk::MidiFault::Malformed,
       "its header gives zero ticks per quarter note"},
      {Smf(0, 0xE100, {track}), tk::MidiFault::Malformed,
       "its header has an invalid time division"},
      {Smf(0, 96, {Ev(0, {60, 1})}), tk::MidiFault::Malformed,
       "in track 1, a data byte stands where an event should start"},
      // Running status outlasts a meta event but does not start with one, nor
      // carry over into the next track.
      {Smf(0, 96, {Tempo(0, 500000) + Ev(0, {60, 1})}), tk::MidiFault::Malformed,
       "in track 1, a data byte stands where an event should start"},
      {Smf(1, 96, {track, Ev(0, {60, 1})}), tk::MidiFault::Malformed,
       "in track 2, a data byte stands where an event should start"},
      {Smf(0, 96, {Ev(0, {0xF4})}), tk::MidiFault::Malformed,
       "in track 1, status byte 0xF4 is not allowed in a file"},
      {Smf(0, 96, {"\x81\x81\x81\x81\x01"}), tk::MidiFault::Malformed,
       "in track 1, a number runs longer than four bytes"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.detail);
    tk::MidiTune tune;
    const std::vector<std::uint8_t> bytes = Bytes(c.file);
    const tk::MidiCheck check = tk::ReadMidi(bytes.data(), bytes.size(), tune);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.detail, c.detail);
  }
}

// A message as "time status data1 data2": the time in microseconds, the status
// in hex; a system exclusive message as its time, F0 and its bytes in hex.
std::vector<std::string> Described(const tk::MidiTune& tune) {
  std::vector<std::string> out;
  for (const tk::MidiMessage& m : tune.messages) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld %02X", static_cast<long long>(m.timeUs), m.status);
    std::string line = text;
    if (m.status == 0xF0) {
      for (std::uint32_t i = 0; i < m.sysexLength; ++i) {
        std::snprintf(text, sizeof text, " %02X", tune.sysex[m.sysexStart + i] & 0xFF);
        line += text;
      }
    } else {
      line += " " + std::to_string(m.data1) + " " + std::to_string(m.data2);
    }
    out.push_back(line);
  }
  return out;
}

TEST(MidiFile, ReadsTheFaultsThatPlayersPlay) {
  const std::vector<std::string> notes = {
      "0 C0 0 0",        "0 90 60 100",       "500000 80 60 0", "500000 90 64 100",
      "1000000 80 64 0", "1000000 90 67 100", "1500000 80 67 0"};
  const std::map<std::string, std::pair<std::int64_t, std::vector<std::string>>> expected = {
      {"data-bytes-over-127",
       {1500000,
        {"0 C0 0 0", "0 B0 7 127", "0 90 60 127", "500000 80 60 0", "500000 90 64 127",
         "1000000 80 64 0", "1000000 90 67 127", "1500000 80 67 0"}}},
      {"running-status-after-meta-and-sysex",
       {1500000,
        {"0 C0 0 0", "0 90 60 100", "500000 90 60 0", "500000 90 64 100", "1000000 F0 7D 01",
         "1000000 90 64 0", "1000000 90 67 100", "1500000 90 67 0"}}},
      {"no-end-of-track", {1500000, notes}},
      {"track-past-end-of-file", {1500000, notes}},
      {"fewer-tracks-than-header", {1500000, notes}},
      {"bytes-after-last-track", {1500000, notes}},
      {"rmid", {1500000, notes}},
      {"rmid-sizes-past-end", {1500000, notes}},
      {"format-2",
       {1000000,
        {"0 C0 0 0", "0 90 60 100", "500000 80 60 0", "500000 90 64 100", "750000 80 64 0",
         "750000 90 67 100", "1000000 80 67 0"}}},
  };
  const auto tunes = fixture::TolerantTunes();
  ASSERT_EQ(tunes.size(), expected.size());
  for (const auto& [name, file] : tunes) {
    SCOPED_TRACE(name);
    const auto want = expected.find(name);
    ASSERT_NE(want, expected.end());
    tk::MidiTune tune;
    const std::vector<std::uint8_t> bytes = Bytes(file);
    const tk::MidiCheck check = tk::ReadMidi(bytes.data(), bytes.size(), tune);
    ASSERT_TRUE(check.ok()) << check.detail;
    EXPECT_EQ(tune.lengthUs, want->second.first);
    EXPECT_EQ(Described(tune), want->second.second);
  }
}

// A file cut anywhere after its first track's header plays what it holds: the
// messages up to the last complete event, which is where it ends.
TEST(MidiFile, AFileCutShortPlaysWhatItHolds) {
  const auto tunes = fixture::TolerantTunes();
  const auto found = std::find_if(tunes.begin(), tunes.end(), [](const auto& t) {
    return t.first == "running-status-after-meta-and-sysex";
  });
  ASSERT_NE(found, tunes.end());
  const std::vector<std::uint8_t> whole = Bytes(found->second);
  tk::MidiTune all;
  ASSERT_TRUE(tk::ReadMidi(whole.data(), whole.size(), all).ok());
  const std::vector<std::string> allMessages = Described(all);
  std::size_t kept = 0;
  std::int64_t lengthUs = 0;
  for (std::size_t size = 14 + 8; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    tk::MidiTune tune;
    const tk::MidiCheck check = tk::ReadMidi(whole.data(), size, tune);
    ASSERT_TRUE(check.ok()) << check.detail;
    const std::vector<std::string> messages = Described(tune);
    ASSERT_LE(messages.size(), allMessages.size());
    EXPECT_TRUE(std::equal(messages.begin(), messages.end(), allMessages.begin()));
    EXPECT_GE(messages.size(), kept) << "a longer piece holds no less";
    EXPECT_GE(tune.lengthUs, lengthUs);
    EXPECT_LE(tune.lengthUs, all.lengthUs);
    kept = messages.size();
    lengthUs = tune.lengthUs;
  }
  EXPECT_EQ(lengthUs, all.lengthUs);
  // Cut one byte after the last note-on, at 1 s: the delta time of 96 ticks
  // there, the start of an event that the file lacks, adds nothing.
  tk::MidiTune tune;
  const std::size_t cut = whole.size() - EndOfTrack().size() - Ev(0, {67, 0}).size() -
                          Ev(96, {0xF7, 1, 0x7D}).size() + 1;
  ASSERT_TRUE(tk::ReadMidi(whole.data(), cut, tune).ok());
  EXPECT_EQ(tune.lengthUs, 1000000);
  EXPECT_EQ(tune.messages.size(), allMessages.size() - 1);
}

// A tune of `count` program changes `gapTicks` apart, then a rest of
// `restTicks`, at 96 ticks a quarter note of 0.5 s (192 ticks a second); two
// bytes a message by running status, as the smallest files that hold many
// messages are made.
std::string Flood(std::size_t count, std::uint32_t gapTicks, std::uint32_t restTicks = 0) {
  std::string track = Ev(0, {0xC0, 0});
  for (std::size_t i = 1; i < count; ++i) track += Ev(gapTicks, {1});
  return Smf(0, 96, {track + EndOfTrack(restTicks)});
}

TEST(MidiFile, RefusesATuneThatCostsMoreThanAnyTuneDoes) {
  const std::string tooMany =
      "it holds more than " + std::to_string(tk::kMaxTuneEvents) + " events";
  const std::string tooDense = "it sends more than " + std::to_string(tk::kMaxMessagesPerSecond) +
                               " messages in one second of playing";
  const std::size_t perSecond = tk::kMaxMessagesPerSecond;
  std::string wrapping = Ev(0, {0xC0, 0});
  for (std::size_t i = 1; i <= perSecond / 2; ++i) wrapping += Ev(0, {1});
  wrapping += Ev(380, {0xC0, 0});
  for (std::size_t i = 1; i < perSecond / 2; ++i) wrapping += Ev(0, {1});
  wrapping = Smf(0, 96, {wrapping + EndOfTrack(4)});
  const struct {
    const char* what;
    std::string file;
    const std::string* refusal;  // nullptr: accepted
  } cases[] = {
      {"as many events as a tune may hold", Flood(tk::kMaxTuneEvents, 1), nullptr},
      {"one event more", Flood(tk::kMaxTuneEvents + 1, 1), &tooMany},
      {"a second's worth at one moment of a 2 s tune", Flood(perSecond, 0, 384), nullptr},
      {"one message more", Flood(perSecond + 1, 0, 384), &tooDense},
      // The tune starts over at its end: the first messages of a round count
      // with the last ones of the round before.
      {"half at the start and half just before the end", wrapping, &tooDense},
      // A tune of 0 s plays fifty times a second: 51 rounds touch one second.
      {"a tune of 0 s with a few messages", Flood(perSecond / 51, 0), nullptr},
      {"a tune of 0 s with more", Flood(perSecond / 51 + 1, 0), &tooDense},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tk::MidiTune tune;
    const std::vector<std::uint8_t> bytes = Bytes(c.file);
    const tk::MidiCheck check = tk::ReadMidi(bytes.data(), bytes.size(), tune);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(check.ok()) << check.detail;
    } else {
      EXPECT_EQ(check.fault, tk::MidiFault::TooCostly);
      EXPECT_EQ(check.detail, *c.refusal);
      EXPECT_TRUE(tune.messages.empty());
    }
  }
}

// ---- Sound font files: chunk headers only ----

// ---- The device ----

// Every test of the device runs at the headless default of 44100 Hz and at
// the games' rate of 22050 Hz.
class MediaPlayerTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    backend_.SetSampleRate(GetParam());
    Write("Music.mid", FixtureTune());
  }
  void TearDown() override { player_.Close(); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  // The message of the EMCIDeviceError that `action` throws, or "" when it throws none.
  static std::string ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const tk::EMCIDeviceError& e) {
      return e.Message();
    }
    return "";
  }

  // FluidSynth's reverb keeps a tiny offset against denormals; below this is silence.
  static constexpr float kSilent = 1e-6f;

  struct Sound {
    float peak = 0.0f;  // the loudest sample
    float step = 0.0f;  // the largest jump between neighbouring samples: a click shows here
  };

  // The next `ms` milliseconds of output.
  Sound Listen(int ms) {
    const std::vector<float> buffer = backend_.RecordAudioMs(ms);
    Sound sound;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      sound.peak = std::max(sound.peak, std::fabs(buffer[i]));
      if (i >= 2) sound.step = std::max(sound.step, std::fabs(buffer[i] - buffer[i - 2]));
    }
    return sound;
  }
  float Peak(int ms) { return Listen(ms).peak; }

  // The next `ms` milliseconds of output, appended to `out`.
  void Record(int ms, std::vector<float>& out) {
    const std::vector<float> part = backend_.RecordAudioMs(ms);
    out.insert(out.end(), part.begin(), part.end());
  }
  // `ms` milliseconds of a running round: 20 ms of output, then a movement
  // tick's loop check, and so on.
  void RecordRound(int ms, std::vector<float>& out) {
    for (int t = 0; t < ms; t += 20) {
      Record(20, out);
      LoopCheck();
    }
  }
  // The largest jump between neighbouring samples of `s` from index `from`
  // (from the frame before it) to `to`: a click shows here.
  static float MaxStep(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float step = from >= 2 ? std::fabs(s[from] - s[from - 2]) : std::fabs(s[from]);
    for (std::size_t i = std::max<std::size_t>(from, 2); i < to; ++i) {
      step = std::max(step, std::fabs(s[i] - s[i - 2]));
    }
    return step;
  }
  // Frame `ms` milliseconds into a recording, as an index of its samples.
  std::size_t At(int ms) const {
    return 2 * static_cast<std::size_t>(ms) * backend_.SampleRate() / 1000;
  }

  // The games' own loop check, the first step of every movement tick.
  void LoopCheck() { MusicLoopCheck(player_); }

  void ExpectAt(Mode mode, std::int64_t positionMs) {
    EXPECT_EQ(player_.GetMode(), mode);
    EXPECT_EQ(player_.Position(), positionMs);
  }

  const fs::path home_ = fs::current_path();
  const fixture::WorkDir work_;  // removed with what a test left in it, unreadable files too
  const fs::path dir_ = work_.Path();
  tk::HeadlessBackend backend_;
  MediaPlayer player_{backend_};
};

TEST_P(MediaPlayerTest, PlaysPausesResumesStopsAndLoops) {
  player_.Open();
  EXPECT_EQ(player_.Length(), 1000);
  ExpectAt(Mode::Other, 0);
  EXPECT_EQ(player_.TrackStart(1), 0);

  player_.Play();
  backend_.RenderAudioMs(300);
  ExpectAt(Mode::Playing, 300);
  LoopCheck();  // a Play on a playing tune: no jump
  ExpectAt(Mode::Playing, 300);

  player_.Pause();
  backend_.RenderAudioMs(500);
  ExpectAt(Mode::Paused, 300);
  player_.Play();  // the games resume with Play
  backend_.RenderAudioMs(200);
  ExpectAt(Mode::Playing, 500);
  player_.Pause();
  player_.Pause();  // the toggle resumes too
  backend_.RenderAudioMs(100);
  ExpectAt(Mode::Playing, 600);

  player_.Stop();
  backend_.RenderAudioMs(300);
  ExpectAt(Mode::Other, 600);
  player_.Play();  // a stopped tune goes on from where it stopped
  backend_.RenderAudioMs(390);
  ExpectAt(Mode::Playing, 990);
  backend_.RenderAudioMs(10);
  ExpectAt(Mode::Other, 1000);
  backend_.RenderAudioMs(500);
  EXPECT_EQ(player_.Position(), player_.Length());

  LoopCheck();
  ExpectAt(Mode::Playing, 0);
  backend_.RenderAudioMs(100);
  ExpectAt(Mode::Playing, 100);
  EXPECT_EQ(player_.Error(), MediaPlayer::kOk);
}

TEST_P(MediaPlayerTest, PauseAtTheEndDoesNothingAndTheResumeStartsOver) {
  player_.Open();
  player_.Play();
  backend_.RenderAudioMs(1200);
  ExpectAt(Mode::Other, 1000);
  player_.Pause();
  ExpectAt(Mode::Other, 1000);
  player_.Play();
  ExpectAt(Mode::Playing, 0);
  backend_.RenderAudioMs(50);
  ExpectAt(Mode::Playing, 50);
}

// Lengths that are no whole number of milliseconds or of samples, heard in
// small odd blocks: short of the end the position stays below the length, so Play never
// rewinds a playing tune, and at the end it is exactly the length.
TEST_P(MediaPlayerTest, PositionReachesTheLengthOnlyAtTheEnd) {
  const std::string tunes[] = {
      Smf(0, 7, {Tempo(0, 333333) + Ev(3, {0x90, 60, 90}) + EndOfTrack(7)}),  // 476.19 ms
      Smf(0, 0xE301, {Ev(1, {0x90, 60, 90}) + EndOfTrack(12)}),  // 13 frames at 29.97 a second
      Smf(0, 96, {Ev(48, {0x90, 60, 90})}),  // no end marker: ends at its last event, 250 ms
  };
  for (const std::string& tune : tunes) {
    Write("Music.mid", tune);
    player_.Open();
    player_.Play();
    SCOPED_TRACE(player_.Length());
    for (int block = 0; block < 10000 && player_.GetMode() == Mode::Playing; ++block) {
      ASSERT_LT(player_.Position(), player_.Length());
      float samples[2 * 7];
      backend_.RenderAudio(samples, 7);
    }
    EXPECT_EQ(player_.GetMode(), Mode::Other);
    EXPECT_EQ(player_.Position(), player_.Length());
  }
}

TEST_P(MediaPlayerTest, WithoutAutoRewindPlayAtTheEndStaysThere) {
  player_.AutoRewind = false;
  player_.Open();
  player_.Play();
  backend_.RenderAudioMs(1000);
  player_.Play();
  backend_.RenderAudioMs(50);
  ExpectAt(Mode::Other, 1000);
}

TEST_P(MediaPlayerTest, ResumeOfADeviceThatIsNotPausedIsRefused) {
  player_.Open();
  EXPECT_FALSE(player_.Resume());
  EXPECT_EQ(player_.Error(), MediaPlayer::kNotPaused);
  ExpectAt(Mode::Other, 0);
}

// Sound while playing; after a pause, a stop or the tune's end every note dies
// away without a click, including the one the tune never lets go of.
TEST_P(MediaPlayerTest, SoundComesOutOnlyWhilePlaying) {
  struct Case {
    const char* what;
    int playMs;  // how long the tune plays before the 50 ms heard just ahead of the event
    std::function<void(MediaPlayer&)> event;
  };
  const Case cases[] = {
      {"pause", 150, [](MediaPlayer& p) { p.Pause(); }},
      {"stop", 150, [](MediaPlayer& p) { p.Stop(); }},
      {"end of the tune", 950, [](MediaPlayer&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_.Open();
    EXPECT_LT(Peak(200), kSilent) << "silent until the first Play";
    player_.Play();
    backend_.RenderAudioMs(c.playMs);
    const Sound before = Listen(50);
    EXPECT_GT(before.peak, 0.01f);
    c.event(player_);
    EXPECT_EQ(player_.GetMode(), c.what == std::string("pause") ? Mode::Paused : Mode::Other);
    EXPECT_LT(Listen(50).step, 2 * before.step) << "no click";
    backend_.RenderAudioMs(3000);
    EXPECT_LT(Peak(200), kSilent);
    LoopCheck();  // goes on after a pause or stop (E4 comes at 500 ms), starts over after the end
    EXPECT_GT(Peak(400), 0.01f) << "and the tune sounds again";
  }
}

TEST_P(MediaPlayerTest, CommandsNeedAnOpenDevice) {
  for (int opened = 0; opened < 2; ++opened) {
    SCOPED_TRACE(opened ? "closed after opening" : "never opened");
    if (opened) {
      player_.Open();
      player_.Play();
      player_.Close();
      EXPECT_EQ(Peak(20), 0.0f);
    }
    EXPECT_FALSE(player_.IsOpen());
    EXPECT_EQ(ErrorOf([&] { player_.Play(); }), "No MCI device open");
    EXPECT_EQ(ErrorOf([&] { player_.Stop(); }), "No MCI device open");
    EXPECT_EQ(ErrorOf([&] { player_.Pause(); }), "No MCI device open");
    EXPECT_NE(player_.TrackStart(1), 0);
  }
}

TEST_P(MediaPlayerTest, OpeningFailsWithATextForEachCause) {
  const std::string path = (dir_ / "Music.mid").string();
  const std::string good = FixtureTune();
  const std::string fakeFont =
      "Cannot load the General MIDI sound font \"" + (dir_ / "Fake.sf2").string() + "\": ";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string text;
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(dir_ / "Music.mid"); },
       "Cannot open file \"" + path + "\". No such file or directory"},
      {"a folder in its place",
       [&] {
         fs::remove(dir_ / "Music.mid");
         fs::create_directory(dir_ / "Music.mid");
       },
       "Cannot open file \"" + path + "\". Is a directory"},
      {"unreadable", [&] { fs::permissions(dir_ / "Music.mid", fs::perms::none); },
       "Cannot open file \"" + path + "\". Permission denied"},
      {"not MIDI", [&] { Write("Music.mid", "Hello, world"); },
       "File \"" + path + "\" is not a MIDI file"},
      {"empty", [&] { Write("Music.mid", ""); }, "File \"" + path + "\" is not a MIDI file"},
      {"truncated", [&] { Write("Music.mid", good.substr(0, 16)); },
       "MIDI file \"" + path + "\" is cut short: the file ends before track 1"},
      {"some other RIFF file", [&] { Write("Music.mid", std::string("RIFF\4\0\0\0WAVE", 12)); },
       "File \"" + path + "\" is not a MIDI file"},
      {"damaged", [&] { Write("Music.mid", Smf(0, 96, {Ev(0, {0xF4})})); },
       "MIDI file \"" + path +
           "\" is damaged: in track 1, status byte 0xF4 is not allowed in a file"},
      {"a named pipe in its place",
       [&] {
         fs::remove(dir_ / "Music.mid");
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       },
       "File \"" + path + "\" is not a regular file"},
      {"thousands of messages at 0 s", [&] { Write("Music.mid", Flood(4000, 0)); },
       "MIDI file \"" + path +
           "\" is too heavy to play: it sends more than 20000 messages in one second of playing"},
      {"no sound font", [&] { player_.SoundFont = "/nonexistent/GM.sf2"; },
       "Cannot open the General MIDI sound font \"/nonexistent/GM.sf2\". No such file or "
       "directory"},
      {"a folder in place of the sound font", [&] { player_.SoundFont = dir_.string(); },
       "Cannot open the General MIDI sound font \"" + dir_.string() + "\". Is a directory"},
      {"a sound font that is none",
       [&] {
         Write("Fake.sf2", "Hello, world");
         player_.SoundFont = (dir_ / "Fake.sf2").string();
       },
       fakeFont + "not a SoundFont 2 file"},
      {"a sound font cut short",
       [&] {
         const std::string font = SoundFontFile();
         Write("Fake.sf2", font.substr(0, font.size() - 1));
         player_.SoundFont = (dir_ / "Fake.sf2").string();
       },
       fakeFont + "the file is cut short"},
      {"a sound font without its samples",
       [&] {
         Write("Fake.sf2", std::string("RIFF\4\0\0\0sfbk", 12));
         player_.SoundFont = (dir_ / "Fake.sf2").string();
       },
       fakeFont + "a part of the file is missing"},
      {"a sound font with a damaged preset table",
       [&] {
         Write("Fake.sf2", SoundFontFile(2, 37));
         player_.SoundFont = (dir_ / "Fake.sf2").string();
       },
       fakeFont + "the preset table phdr is damaged"},
      {"no audio output", [&] { backend_.SetAudioAvailable(false); },
       "No audio output device is available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "unreadable" && geteuid() == 0) continue;  // root reads anyway
    fs::remove_all(dir_ / "Music.mid");
    Write("Music.mid", good);
    player_.SoundFont.clear();
    backend_.SetAudioAvailable(true);
    c.prepare();

    EXPECT_EQ(ErrorOf([&] { player_.Open(); }), c.text);
    EXPECT_FALSE(player_.IsOpen());
    EXPECT_EQ(Peak(20), 0.0f);
  }
}

// The sound font is loaded while the game starts; the file passed the checks
// at open. A font that FluidSynth refuses even so leaves the device open and
// silent, and every command goes on working.
TEST_P(MediaPlayerTest, ASoundFontRefusedAfterTheChecksLeavesTheDeviceSilent) {
  Write("Fake.sf2", SoundFontFile());
  player_.SoundFont = (dir_ / "Fake.sf2").string();
  backend_.RefuseSynths("Cannot load the General MIDI sound font: refused");
  player_.Open();
  player_.Play();
  EXPECT_EQ(Peak(300), 0.0f);
  EXPECT_EQ(player_.GetMode(), Mode::Playing);
  player_.Pause();
  EXPECT_EQ(player_.GetMode(), Mode::Paused);
  player_.Stop();
  EXPECT_EQ(player_.GetMode(), Mode::Other);
}

TEST_P(MediaPlayerTest, OpensByAbsolutePathAndReopens) {
  fs::current_path(home_);
  player_.FileName = (dir_ / "Music.mid").string();
  player_.Open();
  player_.Play();
  backend_.RenderAudioMs(300);
  player_.Open();  // closes the first device, starts again silent at 0
  ExpectAt(Mode::Other, 0);
  EXPECT_LT(Peak(50), kSilent);
}

// A sample the worker has not rendered yet is synthesized when it is due, so
// what is heard is the same whether the tune was rendered before it played,
// is being rendered beside it, or is synthesized only as it is first heard.
TEST_P(MediaPlayerTest, SoundIsTheSameHoweverFarRenderingHasGot) {
  struct Case {
    const char* what;
    MediaPlayer::RenderMode mode;
    bool renderFirst;
  };
  const Case cases[] = {
      {"rendered before playing", MediaPlayer::RenderMode::AsHeard, true},
      {"synthesized as first heard", MediaPlayer::RenderMode::AsHeard, false},
      {"rendered by the worker meanwhile", MediaPlayer::RenderMode::Ahead, false},
  };
  std::vector<float> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_.Rendering = c.mode;
    player_.Open();
    player_.StartRendering();
    if (c.renderFirst) player_.FinishRendering();
    std::vector<float> heard;
    player_.Play();
    Record(300, heard);
    player_.Pause();
    Record(100, heard);
    player_.Play();
    Record(200, heard);
    player_.Stop();
    Record(60, heard);
    player_.Play();
    RecordRound(1200, heard);  // past the end and round again
    ASSERT_EQ(player_.GetMode(), Mode::Playing);
    player_.FinishRendering();
    EXPECT_TRUE(player_.Rendered());
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.01f);
    if (first.empty()) {
      first = heard;
    } else {
      ASSERT_EQ(heard.size(), first.size());
      const auto differ = std::mismatch(heard.begin(), heard.end(), first.begin());
      EXPECT_TRUE(differ.first == heard.end())
          << "the sound differs from frame " << (differ.first - heard.begin()) / 2;
    }
  }
}

// After a pause or a stop the tune goes on at the sample where it halted:
// once the resume has faded in, every sample is the one an unbroken play has.
TEST_P(MediaPlayerTest, GoesOnAtTheSampleWhereItHalted) {
  player_.Open();
  player_.FinishRendering();
  std::vector<float> unbroken;
  player_.Play();
  Record(600, unbroken);
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "pause");
    player_.Open();
    player_.Play();
    backend_.RenderAudioMs(300);
    stop ? player_.Stop() : player_.Pause();
    backend_.RenderAudioMs(100);
    EXPECT_LT(Peak(50), kSilent);
    player_.Play();
    std::vector<float> resumed;
    Record(300, resumed);
    const std::size_t fadeIn = At(20);
    ASSERT_EQ(resumed.size() + At(300), unbroken.size());
    EXPECT_TRUE(
        std::equal(resumed.begin() + fadeIn, resumed.end(), unbroken.begin() + At(300) + fadeIn));
    EXPECT_LT(MaxStep(resumed, 0, fadeIn), 2 * MaxStep(unbroken, At(200), At(300)))
        << "the resume clicks";
    auto peak = [](auto from, auto to) {
      float p = 0.0f;
      for (auto i = from; i != to; ++i) p = std::max(p, std::fabs(*i));
      return p;
    };
    const std::size_t ms = At(1);
    EXPECT_LT(peak(resumed.begin(), resumed.begin() + ms),
              peak(unbroken.begin() + At(300), unbroken.begin() + At(300) + ms) / 4)
        << "the resume does not rise from silence";
  }
}

// The tune restarts at the first tick after its end; until then its last
// notes die away, and the join has no gap and no click. The round here is
// 10 ms out of step with the tune, so the end falls between two ticks.
TEST_P(MediaPlayerTest, TheLoopJoinsWithoutAGapOrAClick) {
  player_.Open();
  player_.Play();
  std::vector<float> heard;
  Record(10, heard);
  RecordRound(1300, heard);
  const std::size_t window = At(5);
  // The quietest 5 ms and the largest step of the 300 ms before the join.
  float quietest = 1.0f, step = 0.0f;
  auto measure = [&](std::size_t from, std::size_t to, float& low, float& high) {
    for (std::size_t w = from; w + window <= to; w += window) {
      float peak = 0.0f;
      for (std::size_t i = w; i < w + window; ++i) {
        peak = std::max(peak, std::fabs(heard[i]));
        high = std::max(high, std::fabs(heard[i] - heard[i - 2]));
      }
      low = std::min(low, peak);
    }
  };
  measure(At(700), At(950), quietest, step);
  ASSERT_GT(quietest, 0.01f);
  float joinQuietest = 1.0f, joinStep = 0.0f;
  measure(At(950), At(1100), joinQuietest, joinStep);
  EXPECT_GT(joinQuietest, quietest / 2) << "a gap";
  EXPECT_LT(joinStep, 2 * step) << "a click";
  EXPECT_EQ(player_.GetMode(), Mode::Playing);
  EXPECT_EQ(player_.Position(), 300);
}

// The game plays each tune whose file breaks the format the way players allow:
// a note sounds in every quarter of a second from its start to its end.
TEST_P(MediaPlayerTest, PlaysTheTunesThatPlayersPlay) {
  const float note = tk::FakeSynth::kLevel * 100 / 127;
  for (const auto& [name, file] : fixture::TolerantTunes()) {
    SCOPED_TRACE(name);
    Write("Music.mid", file);
    player_.Open();
    EXPECT_GE(player_.Length(), 1000);
    player_.Play();
    for (int ms = 0; ms < player_.Length(); ms += 250) {
      EXPECT_GT(Peak(250), note / 2) << "silent from " << ms << " ms";
    }
    ExpectAt(Mode::Other, player_.Length());
  }
}

// A tune too long to keep in memory is synthesized live on every pass.
TEST_P(MediaPlayerTest, ATuneTooLongToKeepIsPlayedLive) {
  // C4 on an organ, held for seven minutes.
  Write("Music.mid",
        Smf(0, 480, {Ev(0, {0xC0, 16}) + Ev(0, {0x90, 60, 100}) + EndOfTrack(480 * 2 * 420)}));
  player_.Open();
  EXPECT_EQ(player_.Length(), 420000);
  player_.FinishRendering();
  EXPECT_FALSE(player_.Rendered());
  player_.Play();
  EXPECT_GT(Peak(300), 0.01f);
  ExpectAt(Mode::Playing, 300);
  player_.Pause();
  backend_.RenderAudioMs(3000);
  EXPECT_LT(Peak(100), kSilent);
  // Played on from the middle, the note it holds sounds again at once, after
  // a pause as after a stop.
  player_.Pause();
  EXPECT_GT(Peak(20), 0.01f) << "silent after the resume";
  player_.Stop();
  backend_.RenderAudioMs(3000);
  EXPECT_LT(Peak(100), kSilent);
  player_.Play();
  EXPECT_GT(Peak(20), 0.01f) << "silent after a stop and a play";
  ExpectAt(Mode::Playing, 340);
}

INSTANTIATE_TEST_SUITE_P(Rates, MediaPlayerTest, ::testing::Values(44100, 22050),
                         [](const ::testing::TestParamInfo<int>& rate) {
                           return std::to_string(rate.param) + "Hz";
                         });

}  // namespace
