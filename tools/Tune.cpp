// The background tune: our own cheerful piece in C major, 40 bars of 4/4 at
// 136 beats a minute (about 71 s). It loops: the last bar is a turnaround on G
// with a drum fill that falls back onto the opening C, every note ends by the
// last bar line, and the track ends exactly there.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "DataGen.h"
#include "Midi.h"

namespace {

constexpr int kPpq = 480;
constexpr std::uint32_t kEighth = kPpq / 2;
constexpr std::uint32_t kSixteenth = kPpq / 4;
constexpr std::uint32_t kBar = 4 * kPpq;
constexpr int kBars = 40;
constexpr std::uint32_t kMicrosPerQuarter = 441176;  // 136 beats a minute

// Channels (0-based; 9 is General MIDI percussion) and their instruments.
constexpr int kMelodyCh = 0, kArpCh = 1, kBassCh = 2, kPadCh = 3, kHarmonyCh = 4, kDrumCh = 9;

// Key number of a note name such as "C5" or "F#4" (C4 = 60).
int Key(const std::string& name) {
  static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int k = steps[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') ++k, ++i;
  if (name[i] == 'b') --k, ++i;
  return k + 12 * (std::stoi(name.substr(i)) + 1);
}

// A melody line: "NOTE:eighths" words, "R" for a rest, "|" between bars.
struct Line {
  std::uint32_t startBar;
  const char* notes;
};

// The tune's bars, by section.
//   bars  1- 4 intro     C  Am F  G
//   bars  5-12 theme     C  Am F  G  C  Am F/G C
//   bars 13-20 theme'    C  Am F  G  C  Am Dm/G G
//   bars 21-28 bridge    F  G  Em Am F  G  Em/Am Dm/G
//   bars 29-36 theme''   as the theme, with a second voice
//   bars 37-40 turnaround F G  Am G
const char* const kChords =  // one chord per half bar
    "C C Am Am F F G G "
    "C C Am Am F F G G C C Am Am F G C C "
    "C C Am Am F F G G C C Am Am Dm G G G "
    "F F G G Em Em Am Am F F G G Em Am Dm G "
    "C C Am Am F F G G C C Am Am F G C C "
    "F F G G Am Am G G";

const char* const kTheme =
    "G4:1 C5:1 E5:1 G5:1 E5:2 C5:2 | A4:1 C5:1 E5:1 A5:1 G5:2 E5:2 | A5:3 G5:1 F5:2 E5:1 F5:1 | "
    "G5:4 D5:2 B4:2 | G4:1 C5:1 E5:1 G5:1 C6:2 G5:2 | A5:1 G5:1 E5:1 C5:1 E5:2 A5:2 | ";
const char* const kThemeEnd = "F5:1 A5:1 C6:2 D6:1 C6:1 B5:1 D6:1 | C6:2 G5:1 E5:1 C5:2 R:2";
const char* const kThemeLead = "F5:1 E5:1 D5:1 F5:1 A5:2 G5:2 | B5:1 A5:1 G5:1 F5:1 D5:2 B4:2";
const char* const kBridge =
    "A5:3 G5:1 F5:2 C5:2 | D5:3 E5:1 F5:2 G5:2 | B5:3 A5:1 G5:2 E5:2 | C6:3 B5:1 A5:4 | "
    "A5:1 C6:1 A5:1 F5:1 C5:2 F5:2 | B5:1 D6:1 B5:1 G5:1 D5:2 G5:2 | "
    "G5:1 E5:1 B4:1 E5:1 A5:1 E5:1 C5:1 E5:1 | D5:1 F5:1 A5:1 C6:1 B5:2 G5:2";
const char* const kTurnaround =
    "C6:2 A5:2 F5:2 A5:2 | B5:2 G5:2 D5:2 G5:2 | C6:1 B5:1 A5:1 G5:1 E5:2 A5:2 | G5:4 D5:1 E5:1 "
    "F5:1 G5:1";
const char* const kPickup = "R:4 G4:1 A4:1 B4:1 D5:1";

std::vector<std::string> Chords() {
  std::istringstream in(kChords);
  std::vector<std::string> chords;
  for (std::string c; in >> c;) chords.push_back(c);
  if (chords.size() != 2 * kBars) throw std::logic_error("chord chart is not 40 bars");
  return chords;
}

// Root (bass octave) and the three chord tones of a chord name.
struct Chord {
  int root;
  int tones[3];
};
Chord ChordOf(const std::string& name) {
  const bool minor = name.size() > 1 && name[1] == 'm';
  const int root = Key(std::string(1, name[0]) + "2");  // C2 = 36
  return {root, {root, root + (minor ? 3 : 4), root + 7}};
}

// Diatonic third below a note of C major, for the second voice.
int ThirdBelow(int key) {
  static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
  const int octave = key / 12, pc = key % 12;
  int degree = 0;
  while (scale[degree] != pc) ++degree;
  const int d = degree - 2;
  return d >= 0 ? octave * 12 + scale[d] : (octave - 1) * 12 + scale[d + 7];
}

// Plays a line from the start of `bar` (1-based); returns the tick after it.
std::uint32_t PlayLine(MidiTrack& t, int channel, std::uint32_t bar, const std::string& notes,
                       int velocity, bool harmony, MidiTrack* second = nullptr) {
  std::istringstream in(notes);
  std::uint32_t tick = (bar - 1) * kBar;
  for (std::string word; in >> word;) {
    if (word == "|") {
      if (tick % kBar) throw std::logic_error("melody bar of the wrong length: " + notes);
      continue;
    }
    const auto colon = word.find(':');
    const std::uint32_t length = std::stoul(word.substr(colon + 1)) * kEighth;
    const std::string name = word.substr(0, colon);
    if (name != "R") {
      // Slightly detached, so repeated notes are heard; accents on the beats.
      const int accent = (tick % kPpq == 0) ? 8 : 0;
      t.Note(tick, length - 20, channel, Key(name), velocity + accent);
      if (harmony && second)
        second->Note(tick, length - 20, kHarmonyCh, ThirdBelow(Key(name)), velocity - 22);
    }
    tick += length;
  }
  if (tick % kBar) throw std::logic_error("melody ends off the bar line: " + notes);
  return tick;
}

void Setup(MidiTrack& t, const char* name, int channel, int program, int volume, int pan,
           int reverb) {
  t.Name(name);
  if (channel != kDrumCh) t.Program(0, channel, program);
  t.Control(0, channel, 7, volume);
  t.Control(0, channel, 10, pan);
  t.Control(0, channel, 91, reverb);
  t.Control(0, channel, 93, 0);
}

void Drums(MidiTrack& t) {
  constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kOpenHat = 46, kCrash = 49;
  constexpr int kHighTom = 50, kMidTom = 47, kLowTom = 45, kFloorTom = 41;
  const int sectionStarts[] = {1, 5, 13, 21, 29, 37};
  const int fills[] = {4, 12, 20, 28, 36, 40};
  for (int bar = 1; bar <= kBars; ++bar) {
    const std::uint32_t base = (bar - 1) * kBar;
    const bool fill = std::find(std::begin(fills), std::end(fills), bar) != std::end(fills);
    auto hit = [&](int step, int key, int velocity) {
      t.Note(base + step * kSixteenth, kSixteenth, kDrumCh, key, velocity);
    };
    if (std::find(std::begin(sectionStarts), std::end(sectionStarts), bar) !=
        std::end(sectionStarts))
      hit(0, kCrash, 92);
    hit(0, kKick, 104);
    hit(4, kSnare, 96);
    hit(6, kKick, 84);
    for (int step = 0; step < (fill ? 8 : 16); step += 2) {
      if (step == 14 && bar % 2 == 0) continue;
      if (!(step == 0 && std::find(std::begin(sectionStarts), std::end(sectionStarts), bar) !=
                             std::end(sectionStarts)))
        hit(step, kClosedHat, step % 4 == 0 ? 66 : 50);
    }
    if (!fill) {
      hit(8, kKick, 100);
      hit(10, kKick, 80);
      hit(12, kSnare, 96);
      if (bar % 2 == 0) hit(14, kOpenHat, 58);
    } else {
      // A roll down the toms into the next section.
      hit(8, kKick, 96);
      hit(8, kSnare, 84);
      hit(9, kSnare, 70);
      hit(10, kSnare, 88);
      hit(11, kSnare, 74);
      hit(12, kHighTom, 92);
      hit(13, kMidTom, 92);
      hit(14, kLowTom, 96);
      hit(15, kFloorTom, 100);
      hit(12, kKick, 90);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> MakeTune() {
  const std::uint32_t end = kBars * kBar;
  const std::vector<std::string> chords = Chords();

  MidiTrack conductor;
  conductor.Name("Tolvar");
  conductor.Meta(0, 0x58, {4, 2, 24, 8});  // 4/4
  conductor.Meta(0, 0x51,
                 {static_cast<std::uint8_t>(kMicrosPerQuarter >> 16),
                  static_cast<std::uint8_t>(kMicrosPerQuarter >> 8),
                  static_cast<std::uint8_t>(kMicrosPerQuarter)});

  MidiTrack melody, arp, bass, pad, harmony, drums;
  // Channel volumes leave headroom: rendered with FluidSynth's default gain
  // the mix peaks near -13 dBFS.
  Setup(melody, "Melody", kMelodyCh, 80, 108, 64, 40);         // square lead
  Setup(arp, "Arpeggio", kArpCh, 12, 98, 40, 30);              // marimba
  Setup(bass, "Bass", kBassCh, 38, 116, 64, 10);               // synth bass 1
  Setup(pad, "Chords", kPadCh, 89, 72, 88, 60);                // warm pad
  Setup(harmony, "Second voice", kHarmonyCh, 81, 76, 92, 40);  // sawtooth lead
  Setup(drums, "Drums", kDrumCh, 0, 116, 64, 30);

  PlayLine(melody, kMelodyCh, 4, kPickup, 88, false);
  for (std::uint32_t bar : {5u, 13u, 29u}) {
    const bool second = bar == 29;
    PlayLine(melody, kMelodyCh, bar, kTheme, 90, second, &harmony);
    PlayLine(melody, kMelodyCh, bar + 6, bar == 13 ? kThemeLead : kThemeEnd, 90, second, &harmony);
  }
  PlayLine(melody, kMelodyCh, 21, kBridge, 90, false);
  PlayLine(melody, kMelodyCh, 37, kTurnaround, 90, false);

  for (std::size_t half = 0; half < chords.size(); ++half) {
    const Chord c = ChordOf(chords[half]);
    const std::uint32_t base = half * (kBar / 2);
    const int bar = static_cast<int>(half / 2) + 1;
    // Bass: bouncing octaves in eighths.
    for (int i = 0; i < 4; ++i)
      bass.Note(base + i * kEighth, kEighth - 40, kBassCh, c.root + (i % 2) * 12,
                i == 0 ? 100 : 86);
    // Arpeggio: up the chord and back, an octave and a half above the bass.
    const int arpKeys[] = {c.tones[0] + 24, c.tones[1] + 24, c.tones[2] + 24, c.tones[1] + 24};
    for (int i = 0; i < 4; ++i)
      arp.Note(base + i * kEighth, kEighth - 30, kArpCh, arpKeys[i], i == 0 ? 70 : 58);
    // Held chords, each held until the harmony moves; fuller in the intro and
    // the bridge.
    if (half == 0 || chords[half] != chords[half - 1]) {
      std::size_t next = half + 1;
      while (next < chords.size() && chords[next] == chords[half]) ++next;
      const bool full = bar <= 4 || (bar >= 21 && bar <= 28);
      for (int k : c.tones)
        pad.Note(base, static_cast<std::uint32_t>(next - half) * (kBar / 2), kPadCh, k + 24,
                 full ? 58 : 46);
    }
  }
  Drums(drums);

  return WriteMidiFile(kPpq, {conductor, melody, arp, bass, pad, harmony, drums}, end);
}
