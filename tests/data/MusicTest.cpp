// The tune in data/: a well-formed type 1 file of General MIDI that loops
// cleanly, with melody, bass and drums.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/DataFiles.h"

namespace {

// Loads the parsed tune afresh for each test and measures it in ticks. End() gives the latest
// track end and Bar() the length of one bar, and the tests set the tracks, notes and silences
// against these two. The other tests trust Bar() for the whole tune because the first test insists
// on a single time signature at tick 0.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto read = datafiles::ReadMidi(datafiles::DataPath("Music.mid"));
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on an empty Midi.
    ASSERT_TRUE(read) << "Music.mid does not parse";
    midi = *read;
  }
  std::uint32_t End() const {
    return *std::max_element(midi.trackEnds.begin(), midi.trackEnds.end());
  }
  std::uint32_t Bar() const {
    const auto& [beats, unit] = midi.meters.begin()->second;
    // Multiplies before dividing to keep whole ticks: at 480 ticks a quarter, 6/8 gives 480 * 4 *
    // 6 / 8 = 1440.
    return static_cast<std::uint32_t>(midi.ticksPerQuarter * 4 * beats / unit);
  }
  datafiles::Midi midi;
};

TEST_F(MusicTest, IsAType1FileWhoseTracksAllEndTogetherOnTheLastBarLine) {
  EXPECT_EQ(midi.format, 1);
  EXPECT_GE(midi.trackCount, 2);
  ASSERT_EQ(midi.trackEnds.size(), static_cast<std::size_t>(midi.trackCount));
  ASSERT_EQ(midi.meters.size(), 1u);
  EXPECT_EQ(midi.meters.begin()->first, 0u);
  // End() is the maximum, so equality for every track means that none stops early.
  for (std::uint32_t end : midi.trackEnds) EXPECT_EQ(end, End());
  EXPECT_EQ(End() % Bar(), 0u) << "the loop would stumble";
  EXPECT_FALSE(midi.eventsAfterEnd);
}

TEST_F(MusicTest, LastsOneToTwoMinutes) {
  ASSERT_FALSE(midi.tempos.empty());
  EXPECT_EQ(midi.tempos.begin()->first, 0u);
  const double seconds = midi.Seconds(End());
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
}

TEST_F(MusicTest, EveryNoteEndsAndNoneOutlastsTheTune) {
  EXPECT_EQ(midi.unmatchedOns, 0);
  EXPECT_EQ(midi.unmatchedOffs, 0);
  for (const auto& n : midi.notes) {
    EXPECT_LT(n.on, n.off) << "channel " << n.channel << " key " << n.key;
    EXPECT_LE(n.off, End());
  }
}

TEST_F(MusicTest, StartsAtOnceAndNeverFallsSilentForABar) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  for (const auto& n : midi.notes) spans.emplace_back(n.on, n.off);
  std::sort(spans.begin(), spans.end());
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans.front().first, 0u);
  std::uint32_t heard = 0;
  for (const auto& [on, off] : spans) {
    // The min keeps the unsigned gap from wrapping when notes overlap: with heard at 960, a note
    // at 480 gives 0 and one at 1200 gives 240.
    EXPECT_LT(on - std::min(on, heard), Bar()) << "silence before tick " << on;
    // A long note may outlast later ones, so the furthest end counts, not the latest.
    heard = std::max(heard, off);
  }
  EXPECT_LT(End() - heard, Bar() / 4) << "a silent tail delays the loop";
}

TEST_F(MusicTest, HasDrumsBassAndAMelodyOnGeneralMidiInstruments) {
  std::set<int> drumKeys;
  std::map<int, std::pair<int, int>> range;  // channel -> lowest, highest key
  for (const auto& n : midi.notes) {
    // Channels count from 0 here, so 9 is General MIDI's percussion channel 10, where keys select
    // drums, not pitches.
    if (n.channel == 9) {
      drumKeys.insert(n.key);
      continue;
    }
    auto [it, fresh] = range.try_emplace(n.channel, n.key, n.key);
    it->second.first = std::min(it->second.first, n.key);
    it->second.second = std::max(it->second.second, n.key);
  }
  // General MIDI percussion: at least a kick, a snare and a hi-hat.
  EXPECT_TRUE(drumKeys.count(35) || drumKeys.count(36));
  EXPECT_TRUE(drumKeys.count(38) || drumKeys.count(40));
  EXPECT_TRUE(drumKeys.count(42) || drumKeys.count(44) || drumKeys.count(46));
  bool bass = false, melody = false;
  for (const auto& [channel, keys] : range) {
    // Every melodic channel chooses its instrument before it plays.
    ASSERT_TRUE(midi.firstProgram.count(channel)) << "channel " << channel;
    // Notes of other channels rank as UINT32_MAX, so the minimum is this channel's earliest note;
    // one exists, since range was filled from the notes.
    const auto first =
        std::min_element(midi.notes.begin(), midi.notes.end(), [&](const auto& a, const auto& b) {
          return (a.channel == channel ? a.on : UINT32_MAX) <
                 (b.channel == channel ? b.on : UINT32_MAX);
        });
    EXPECT_LE(midi.firstProgram.at(channel), first->on) << "channel " << channel;
    bass = bass || keys.second < 60;       // all below middle C
    melody = melody || keys.second >= 72;  // reaching above the treble C
  }
  EXPECT_TRUE(bass);
  EXPECT_TRUE(melody);
}

}  // namespace
