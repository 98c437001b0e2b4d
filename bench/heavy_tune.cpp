// Writes the costliest tunes the music device still accepts, the one that it
// refuses, and tunes of any length as a player's would be, for
// run_benchmarks.sh and tune_lengths.sh to measure the games with:
//
//   heavy_tune most-events FILE   as many events as a tune may hold, note on and
//                                 off pairs as densely as allowed (about 26 s)
//   heavy_tune densest FILE       a tune of 0 s with as many notes as allowed; the
//                                 games start it again on every movement tick
//   heavy_tune flood FILE         16 MB of program changes, all at 0 s: refused
//   heavy_tune long SECONDS FILE  a pop song of SECONDS (1 to 36000, to the
//                                 millisecond): six instruments and drums, about
//                                 16 notes a second; prints its length and notes
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Fixtures.h"
#include "toolkit/music/Midi.h"
#include "tools/Midi.h"

using namespace fixture::midi;

namespace {

// ---------------------------------------------------------------------------
// heavy_tune long: a song that costs the synthesizer what a player's tune does.
// Sections of eight bars (intro, verse, chorus, verse, chorus, bridge, chorus,
// then from the verse again), each with its own tempo and key and some with
// other instruments on the same channels; a chord a bar, held by the strings,
// struck by the piano and walked by the bass, a melody above, drums below. Each
// bar's choices come from a generator seeded by the bar's number, so a tune is
// the same on every run and a longer one starts as a shorter one does. The last
// bar's tempo is set so that the tune ends at the length asked for, on a bar
// line, every note ended.

constexpr int kPpq = 480;
constexpr std::uint32_t kEighth = kPpq / 2;
constexpr std::uint32_t kSixteenth = kPpq / 4;
constexpr std::uint32_t kBar = 4 * kPpq;
constexpr int kSectionBars = 8;

// Channels (0-based; 9 is General MIDI percussion).
constexpr int kPianoCh = 0, kStringsCh = 1, kBassCh = 2, kLeadCh = 3, kBellsCh = 4, kBrassCh = 5,
              kDrumCh = 9;

enum class Part { Intro, Verse, Chorus, Bridge };
Part PartOf(int section) {
  static const Part form[] = {Part::Intro,  Part::Verse,  Part::Chorus, Part::Verse,
                              Part::Chorus, Part::Bridge, Part::Chorus};
  return form[section < 7 ? section : 1 + (section - 1) % 6];
}

// Each section's tempo, key (semitones from C major) and General MIDI
// instruments, in turn.
constexpr int kBpm[] = {118, 122, 128, 120, 132, 96, 126, 112, 136};
constexpr int kKeys[] = {0, 0, 5, -2, 3, -4, 2};
// Grand, electric and electric grand piano.
constexpr int kPianos[] = {0, 0, 4, 0, 2, 4};
// String ensembles, warm pad, choir, synth strings.
constexpr int kStrings[] = {48, 48, 89, 49, 52, 48, 50};
// Finger, pick and synth bass.
constexpr int kBasses[] = {33, 33, 34, 38, 33};
// Square lead, flute, alto sax, trumpet, clarinet, sawtooth lead.
constexpr int kLeads[] = {80, 73, 65, 80, 56, 71, 81};
// Vibraphone, marimba, nylon guitar, celesta.
constexpr int kBells[] = {11, 12, 24, 8};
constexpr int kBrass[] = {61};  // brass section

std::uint32_t MicrosPerQuarter(int section) {
  return 60000000u / kBpm[section % 9];
}

// splitmix64: small, and the same numbers everywhere.
struct Dice {
  std::uint64_t state;
  explicit Dice(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull) {}
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // A velocity near `v`.
  int Near(int v) { return std::clamp(v - 6 + Below(13), 1, 127); }
};

// Semitones above the key's tonic of scale degree `d` >= 0 (0 the tonic, 7 an
// octave up) of the major scale.
int Degree(int d) {
  static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
  return 12 * (d / 7) + scale[d % 7];
}

// A key number moved by octaves into [low, low + 12).
int Within(int key, int low) {
  while (key < low) key += 12;
  while (key >= low + 12) key -= 12;
  return key;
}

// Rhythms of one bar in eighths; a negative length is a rest.
using Rhythm = std::vector<int>;
const std::vector<Rhythm> kLeadRhythms = {
    {2, 1, 1, 2, 2}, {3, 1, 2, 2},        {1, 1, 1, 1, 4}, {4, 2, 2}, {2, 2, 1, 1, 2},
    {6, -2},         {1, 1, 2, -1, 1, 2}, {2, -2, 2, 2},   {3, 3, 2}, {1, 1, 1, 1, 1, 1, 2}};
const std::vector<Rhythm> kSlowRhythms = {{4, 4}, {6, -2}, {8}, {3, 3, 2}, {2, 6}};
const std::vector<Rhythm> kPianoRhythms = {
    {2, 2, 2, 2}, {3, 3, 2}, {4, 4}, {-2, 2, -2, 2}, {3, 1, -2, 2}};

class LongTune {
 public:
  explicit LongTune(std::int64_t lengthUs) : lengthUs_(lengthUs) {}

  std::vector<std::uint8_t> Write() {
    conductor_.Name("Long tune");
    conductor_.Meta(0, 0x58, {4, 2, 24, 8});  // 4/4
    Setup(piano_, "Piano", kPianoCh, 100, 56, 30);
    Setup(strings_, "Strings", kStringsCh, 80, 80, 60);
    Setup(bass_, "Bass", kBassCh, 112, 64, 10);
    Setup(lead_, "Lead", kLeadCh, 104, 60, 40);
    Setup(bells_, "Bells", kBellsCh, 78, 30, 50);
    Setup(brass_, "Brass", kBrassCh, 88, 96, 40);
    Setup(drums_, "Drums", kDrumCh, 112, 64, 30);

    std::int64_t elapsed = 0;
    std::uint32_t end = 0;
    for (int bar = 0;; ++bar) {
      const int section = bar / kSectionBars;
      std::uint32_t us = MicrosPerQuarter(section);
      const std::int64_t left = lengthUs_ - elapsed;
      const bool last = left < 6 * static_cast<std::int64_t>(us);  // under a bar and a half
      if (last) us = static_cast<std::uint32_t>((left + 2) / 4);
      const std::uint32_t tick = static_cast<std::uint32_t>(bar) * kBar;
      if (bar % kSectionBars == 0 || last) {
        conductor_.Meta(tick, 0x51,
                        {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                         static_cast<std::uint8_t>(us)});
      }
      if (bar % kSectionBars == 0) Instruments(tick, section);
      Bar(bar, last);
      elapsed += 4 * static_cast<std::int64_t>(us);
      if (last) {
        end = tick + kBar;
        bars_ = bar + 1;
        break;
      }
    }
    lengthUs_ = elapsed;
    return WriteMidiFile(kPpq, {conductor_, piano_, strings_, bass_, lead_, bells_, brass_, drums_},
                         end);
  }

  std::int64_t LengthUs() const { return lengthUs_; }
  int Bars() const { return bars_; }
  long Notes() const { return notes_; }

 private:
  static void Setup(MidiTrack& t, const char* name, int channel, int volume, int pan, int reverb) {
    t.Name(name);
    t.Control(0, channel, 7, volume);
    t.Control(0, channel, 10, pan);
    t.Control(0, channel, 91, reverb);
    t.Control(0, channel, 93, channel == kStringsCh || channel == kLeadCh ? 30 : 0);
  }

  // The section's instruments; a program change only where one differs from
  // the section before.
  void Instruments(std::uint32_t tick, int section) {
    auto change = [&](MidiTrack& t, int channel, const auto& programs, int& now) {
      const int p = programs[static_cast<std::size_t>(section) % std::size(programs)];
      if (p != now) t.Program(tick, channel, p);
      now = p;
    };
    change(piano_, kPianoCh, kPianos, program_[kPianoCh]);
    change(strings_, kStringsCh, kStrings, program_[kStringsCh]);
    change(bass_, kBassCh, kBasses, program_[kBassCh]);
    change(lead_, kLeadCh, kLeads, program_[kLeadCh]);
    change(bells_, kBellsCh, kBells, program_[kBellsCh]);
    change(brass_, kBrassCh, kBrass, program_[kBrassCh]);
  }

  void Note(MidiTrack& t, std::uint32_t tick, std::uint32_t length, int channel, int key,
            int velocity) {
    t.Note(tick, length, channel, key, velocity);
    ++notes_;
  }

  // One bar: its chord, then each instrument's part of it.
  void Bar(int bar, bool last) {
    const int section = bar / kSectionBars, inSection = bar % kSectionBars;
    const Part part = PartOf(section);
    const int key = kKeys[section % 7];
    Dice dice(static_cast<std::uint64_t>(bar) + 1);
    // Four-bar phrases of one of these progressions (scale degrees); the last
    // bar of the tune comes home to the tonic.
    static const int progressions[][4] = {{0, 4, 5, 3}, {5, 3, 0, 4}, {0, 5, 3, 4},
                                          {1, 4, 0, 0}, {3, 4, 2, 5}, {0, 3, 4, 4}};
    Dice phrase(static_cast<std::uint64_t>(bar / 4) * 7919 + 3);
    const int degree = last ? 0 : progressions[phrase.Below(6)][bar % 4];
    const int tones[3] = {Degree(degree), Degree(degree + 2), Degree(degree + 4)};
    const std::uint32_t base = static_cast<std::uint32_t>(bar) * kBar;
    const bool fill = !last && inSection == kSectionBars - 1;

    // Strings: the chord held through the bar, louder where little else plays.
    const bool quiet = part == Part::Intro || part == Part::Bridge;
    for (int t : tones)
      Note(strings_, base, kBar - 10, kStringsCh, Within(60 + key + t, 53),
           dice.Near(quiet ? 74 : 60));

    // Piano: the chord struck in a rhythm, long and pedalled in the bridge.
    const Rhythm& comp = quiet ? kSlowRhythms[dice.Below(2)]
                               : kPianoRhythms[dice.Below(static_cast<int>(kPianoRhythms.size()))];
    if (part == Part::Bridge) {
      piano_.Control(base, kPianoCh, 64, 127);
      piano_.Control(base + kBar - 30, kPianoCh, 64, 0);
    }
    Play(comp, base, [&](std::uint32_t at, std::uint32_t length, bool strong) {
      for (int t : tones)
        Note(piano_, at, length - 30, kPianoCh, Within(60 + key + t, 55),
             dice.Near(strong ? 84 : 70));
    });

    // Bass: root and fifth, busier as the song builds.
    const int root = Within(36 + key + tones[0], 31);
    struct Hit {
      int at, length, interval;
    };
    static const std::vector<Hit> bassLines[] = {
        {{0, 8, 0}},
        {{0, 3, 0}, {3, 1, 0}, {4, 2, 7}, {6, 2, 0}},
        {{0, 2, 0}, {2, 1, 12}, {3, 1, 0}, {4, 2, 7}, {6, 1, 12}, {7, 1, 7}},
        {{0, 4, 0}, {4, 4, 7}},
    };
    for (const Hit& h : bassLines[static_cast<int>(part)])
      Note(bass_, base + h.at * kEighth, h.length * kEighth - 40, kBassCh, root + h.interval,
           dice.Near(h.at == 0 ? 104 : 90));

    // Lead: a walk over the scale that lands on the chord on the strong beats;
    // long notes where the song is quiet.
    const auto& rhythms = quiet ? kSlowRhythms : kLeadRhythms;
    const Rhythm& r =
        last ? kSlowRhythms[2] : rhythms[dice.Below(static_cast<int>(rhythms.size()))];
    const int lift = part == Part::Chorus ? 2 : 0;
    Play(r, base, [&](std::uint32_t at, std::uint32_t length, bool strong) {
      static const int steps[] = {-2, -1, -1, 0, 1, 1, 2, 3, -3};
      melody_ = std::clamp(melody_ + steps[dice.Below(9)], 3, 12);
      auto inChord = [&] {
        const int step = (melody_ - degree + 7) % 7;
        return step == 0 || step == 2 || step == 4;
      };
      while (strong && !inChord()) ++melody_;
      Note(lead_, at, length - 20, kLeadCh, 60 + key + Degree(melody_ + lift),
           dice.Near(strong ? 100 : 88));
    });

    // Bells: the chord broken in eighths in the intro and the bridge.
    if (quiet) {
      const int low = Within(72 + key + tones[0], 72);
      const int broken[] = {low, low + Within(tones[1] - tones[0], 0),
                            low + Within(tones[2] - tones[0], 0), low + 12};
      const int order[] = {0, 1, 2, 1, 0, 1, 2, 3};
      for (int i = 0; i < 8; ++i)
        Note(bells_, base + i * kEighth, kEighth - 30, kBellsCh, broken[order[i]],
             dice.Near(i % 2 ? 56 : 68));
    }

    // Brass: stabs at the start of each chorus phrase.
    if (part == Part::Chorus && bar % 4 == 0) {
      for (int t : tones) {
        Note(brass_, base, kEighth * 3 / 2, kBrassCh, Within(60 + key + t, 58), dice.Near(96));
        Note(brass_, base + 7 * kEighth, kEighth - 20, kBrassCh, Within(60 + key + t, 58),
             dice.Near(88));
      }
    }

    Drums(base, part, inSection, fill, dice);
  }

  // Calls `note(tick, length, strong)` for each note of rhythm `r` from `base`.
  template <typename F>
  static void Play(const Rhythm& r, std::uint32_t base, F note) {
    int at = 0;
    for (int length : r) {
      if (length > 0) note(base + at * kEighth, length * kEighth, at % 4 == 0);
      at += std::abs(length);
    }
    if (at != 8) throw std::logic_error("a rhythm that is not a bar long");
  }

  void Drums(std::uint32_t base, Part part, int inSection, bool fill, Dice& dice) {
    constexpr int kKick = 36, kSideStick = 37, kSnare = 38, kClosedHat = 42, kOpenHat = 46,
                  kCrash = 49, kRide = 51;
    constexpr int kToms[] = {50, 48, 47, 45, 43, 41};
    auto hit = [&](int sixteenth, int key, int velocity) {
      Note(drums_, base + sixteenth * kSixteenth, kSixteenth, kDrumCh, key, dice.Near(velocity));
    };
    if (inSection == 0 && part != Part::Intro) hit(0, kCrash, 100);
    hit(0, kKick, 108);
    switch (part) {
      case Part::Intro:
      case Part::Bridge:
        for (int s = 0; s < 16; s += 4) hit(s, part == Part::Intro ? kClosedHat : kRide, 60);
        hit(4, kSideStick, 70);
        hit(12, kSideStick, 70);
        hit(8, kKick, 96);
        break;
      case Part::Verse:
      case Part::Chorus:
        for (int s = 0; s < (fill ? 8 : 16); s += 2)
          hit(s, part == Part::Chorus && s % 4 == 2 ? kOpenHat : kClosedHat, s % 4 ? 54 : 70);
        hit(4, kSnare, 100);
        hit(6, kKick, 86);
        if (!fill) {
          hit(8, kKick, 100);
          hit(12, kSnare, 100);
        }
        break;
    }
    if (fill) {
      for (int s = 8; s < 16; ++s) hit(s, s < 10 ? kSnare : kToms[(s - 10) % 6], 80 + 3 * (s - 8));
    }
  }

  std::int64_t lengthUs_;
  int bars_ = 0;
  long notes_ = 0;
  int melody_ = 7;
  int program_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  MidiTrack conductor_, piano_, strings_, bass_, lead_, bells_, brass_, drums_;
};

int WriteLong(const char* seconds, const char* file) {
  char* rest = nullptr;
  const double s = std::strtod(seconds, &rest);
  if (rest == seconds || *rest != '\0' || !(s >= 1 && s <= 36000)) {
    std::fprintf(stderr, "heavy_tune: the length is 1 to 36000 seconds, not %s\n", seconds);
    return 2;
  }
  LongTune tune(std::llround(s * 1e6));
  const std::vector<std::uint8_t> bytes = tune.Write();
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "heavy_tune: cannot write %s\n", file);
    return 1;
  }
  std::printf("long_tune_s=%.3f bars=%d notes=%ld notes_per_s=%.1f bytes=%zu\n",
              tune.LengthUs() / 1e6, tune.Bars(), tune.Notes(),
              tune.Notes() / (tune.LengthUs() / 1e6), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "long" && argc == 4) return WriteLong(argv[2], argv[3]);
  if (argc != 3 || std::string(argv[1]) == "long") {
    std::fprintf(
        stderr,
        "usage: heavy_tune most-events|densest|flood FILE | heavy_tune long SECONDS FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  std::string track;
  if (kind == "most-events") {
    // 20 messages a millisecond tick group: one tick is 1/960 s, so 20 a tick
    // is 19,200 a second, under the limit with room for the loop's seam.
    track += Ev(0, {0xC0, 0});
    for (std::size_t i = 1; i < tk::kMaxTuneEvents; ++i) {
      const bool on = (i / 10) % 2 == 0;
      track += Ev(i % 20 == 0 ? 1 : 0, {on ? 0x90 : 0x80, 40 + static_cast<int>(i % 10) * 4, 100});
    }
  } else if (kind == "densest") {
    const std::size_t notes = tk::kMaxMessagesPerSecond / 51;  // 51 rounds touch one second
    for (std::size_t i = 0; i < notes; ++i) {
      track += Ev(0, {0x90 | static_cast<int>(i % 16), 30 + static_cast<int>(i % 64), 100});
    }
  } else if (kind == "flood") {
    track += Ev(0, {0xC0, 0});
    while (track.size() < (16u << 20) - 64) track += Ev(0, {1});  // running status
  } else {
    std::fprintf(stderr, "heavy_tune: unknown kind %s\n", kind.c_str());
    return 2;
  }
  // 480 ticks a quarter note of 0.5 s: 960 ticks a second.
  std::ofstream(argv[2], std::ios::binary) << Smf(0, 480, {track + EndOfTrack()});
  return 0;
}
