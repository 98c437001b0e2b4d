// FluidSynth as the SDL backend makes it: its error texts, and its library,
// which is loaded only while a synthesizer lives. ./run test runs these under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/music/MediaPlayer.h"
#include "toolkit/music/Midi.h"
#include "toolkit/music/SoundFont.h"
#include "toolkit/platform/fluidsynth/FluidSynth.h"

namespace {

namespace fs = std::filesystem;

// Whether FluidSynth's library is loaded in this process.
bool FluidSynthLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libfluidsynth") != std::string::npos) return true;
  }
  return false;
}

// A sound font that passes the checks at open and that FluidSynth still
// refuses is reported in the words of FluidSynth's SoundFont loader alone,
// the same on every version: not the DLS loader's refusal of a file that is
// no DLS file, which FluidSynth 2.6 words differently from 2.3, nor its own
// closing "Failed to load".
TEST(RefusedSoundFont, IsReportedInTheSoundFontLoadersWords) {
  const fixture::WorkDir work;
  const std::string font = (fs::path(work.Path()) / "Fake.sf2").string();
  const std::string refused = "Cannot load the General MIDI sound font \"" + font + "\": ";
  const struct {
    const char* what;
    std::string file;
    std::string text;
  } cases[] = {
      {"preset tables of zeroed records", fixture::SoundFontFile(),
       refused + "Preset bag chunk size mismatch; Couldn't parse presets from soundfont file"},
      {"no sample data", fixture::SoundFontFile(1),
       refused + "Attempted to read 0 words of sample data, but got -1 instead; Unable to load all "
                 "sample data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(font, std::ios::binary | std::ios::trunc) << c.file;
    std::string failure;
    EXPECT_EQ(tk::MakeFluidSynth({font, {}}, 22050, failure), nullptr);
    EXPECT_EQ(failure, c.text);
  }
}

// `seconds` of `tune` as `synth` plays it at 22050 Hz, every message at its frame.
std::vector<float> Played(tk::Synth& synth, const tk::MidiTune& tune, int seconds) {
  const tk::TuneFrames times = tk::FramesOf(tune, 22050);
  std::vector<float> out(2 * 22050 * static_cast<std::size_t>(seconds));
  const std::int64_t frames = static_cast<std::int64_t>(out.size() / 2);
  std::int64_t pos = 0;
  std::size_t next = 0;
  while (pos < frames) {
    while (next < tune.messages.size() && times.due[next] <= pos) {
      synth.Send(tune.messages[next++], tune.sysex);
    }
    const std::int64_t until =
        next < tune.messages.size() ? std::min(frames, times.due[next]) : frames;
    synth.Write(out.data() + 2 * pos, static_cast<int>(until - pos));
    pos = until;
  }
  return out;
}

// The font cut down to a tune's instruments sounds exactly as the whole font,
// for every way a channel finds its preset: its program in bank 0, the
// percussion kit, a kit the font lacks (its first kit stands in), banks the
// font lacks (bank 0 stands in), and programs changed along the way.
TEST(SoundFontCut, SoundsAsTheWholeFont) {
  const std::string font = tk::FluidSynthDefaultSoundFont();
  ASSERT_FALSE(font.empty()) << "FluidSynth names no default sound font";
  using namespace fixture::midi;
  std::string track = Tempo(0, 500000);
  const int programs[][3] = {// channel, bank, program
                             {0, 0, 0},   {1, 0, 48},  {2, 0, 33},   {3, 5, 81},
                             {4, 8, 4},   {5, 0, 19},  {9, 0, 0},    {10, 1, 25},
                             {11, 0, 73}, {12, 3, 56}, {13, 120, 7}, {14, 0, 11}};
  for (const auto& p : programs) {
    track += Ev(0, {0xB0 | p[0], 0, p[1]}) + Ev(0, {0xC0 | p[0], p[2]});
  }
  for (int beat = 0; beat < 16; ++beat) {
    for (const auto& p : programs) {
      const int key =
          p[0] == 9 || p[0] == 10 ? 35 + (beat * 3 + p[0]) % 20 : 48 + (beat * 5 + p[0]) % 24;
      track += Ev(0, {0x90 | p[0], key, 90});
    }
    track += Ev(240, {0xE2, 0, 0x40 + beat});
    for (const auto& p : programs) track += Ev(0, {0x80 | p[0], 0, 0});
    // New programs halfway, a drum kit the font may lack among them.
    if (beat == 8) track += Ev(0, {0xC1, 40}) + Ev(0, {0xC4, 105}) + Ev(0, {0xC9, 25});
  }
  const std::string file = Smf(0, 480, {track + EndOfTrack(960)});
  const std::vector<std::uint8_t> bytes(file.begin(), file.end());
  tk::MidiTune tune;
  const tk::MidiCheck read = tk::ReadMidi(bytes.data(), bytes.size(), tune);
  ASSERT_TRUE(read.ok()) << read.detail;

  const tk::SoundFontImage cut = tk::InstrumentsOnly(font, tk::SoundsOf(tune.messages));
  ASSERT_FALSE(cut.pieces.empty()) << "the font was not cut";
  std::uint64_t cutSize = 0;
  for (const tk::SoundFontImage::Piece& piece : cut.pieces) cutSize += piece.Size();
  EXPECT_LT(cutSize, fs::file_size(font) / 2);

  std::string failure;
  std::unique_ptr<tk::Synth> whole = tk::MakeFluidSynth({font, {}}, 22050, failure);
  ASSERT_NE(whole, nullptr) << failure;
  std::unique_ptr<tk::Synth> cutSynth = tk::MakeFluidSynth(cut, 22050, failure);
  ASSERT_NE(cutSynth, nullptr) << failure;
  const std::vector<float> expected = Played(*whole, tune, 10);
  const std::vector<float> heard = Played(*cutSynth, tune, 10);
  EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.01f);
  std::size_t firstDifference = 0;
  while (firstDifference < expected.size() && expected[firstDifference] == heard[firstDifference]) {
    ++firstDifference;
  }
  EXPECT_EQ(firstDifference, expected.size()) << "differs from sample " << firstDifference / 2;
}

// A font the cut cannot lay out is loaded whole, as it is.
TEST(SoundFontCut, LeavesWholeAFontItCannotCut) {
  const std::string font = tk::FluidSynthDefaultSoundFont();
  ASSERT_FALSE(font.empty()) << "FluidSynth names no default sound font";
  std::ifstream in(font, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each record of the preset table `id`, its 16-bit word at `offset` set to `value`
  // when the word before it is `when` (any when -1).
  auto edited = [&bytes](const char* id, std::size_t record, std::size_t offset, int when,
                         int value) {
    std::string out = bytes;
    const std::size_t at = out.find(id, out.find("pdta"));
    const std::size_t size = static_cast<unsigned char>(out[at + 4]) |
                             static_cast<unsigned char>(out[at + 5]) << 8 |
                             static_cast<unsigned char>(out[at + 6]) << 16;
    for (std::size_t r = at + 8; r + record <= at + 8 + size; r += record) {
      if (when >= 0 && (static_cast<unsigned char>(out[r + offset - 2]) |
                        static_cast<unsigned char>(out[r + offset - 1]) << 8) != when) {
        continue;
      }
      out[r + offset] = static_cast<char>(value & 0xFF);
      out[r + offset + 1] = static_cast<char>(value >> 8);
    }
    return out;
  };
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"samples in ROM", edited("shdr", 46, 44, -1, 0x8001)},
      {"compressed samples", edited("shdr", 46, 44, -1, 0x0011)},
      {"instruments past the end of their table", edited("pgen", 4, 2, 41, 0xFFFF)},
      {"samples past the end of their table", edited("igen", 4, 2, 53, 0xFFFF)},
      {"no SoundFont", "RIFF\4\0\0\0WAVE"},
  };
  tk::TuneSounds everything;
  everything.programs.set();
  for (auto& keys : everything.keys) keys.set();
  const fixture::WorkDir work;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("Font.sf2", std::ios::binary | std::ios::trunc) << c.file;
    const tk::SoundFontImage image = tk::InstrumentsOnly("Font.sf2", everything);
    EXPECT_EQ(image.path, "Font.sf2");
    EXPECT_TRUE(image.pieces.empty());
  }
  EXPECT_TRUE(tk::InstrumentsOnly("Missing.sf2", everything).pieces.empty());
}

// The library is opened with the first synthesizer and closed with the last,
// whichever thread made it: a tune rendered into memory lets it go.
TEST(FluidSynthLibrary, IsLoadedWhileASynthesizerLives) {
  const std::string font = tk::FluidSynthDefaultSoundFont();
  ASSERT_FALSE(font.empty()) << "FluidSynth names no default sound font";
  EXPECT_FALSE(FluidSynthLoaded());
  std::string failure;
  std::unique_ptr<tk::Synth> synth = tk::MakeFluidSynth({font, {}}, 22050, failure);
  ASSERT_NE(synth, nullptr) << failure;
  EXPECT_TRUE(FluidSynthLoaded());
  std::unique_ptr<tk::Synth> second = tk::MakeFluidSynth({font, {}}, 22050, failure);
  ASSERT_NE(second, nullptr) << failure;
  synth.reset();
  EXPECT_TRUE(FluidSynthLoaded()) << "closed while a synthesizer lives";
  second.reset();
  EXPECT_FALSE(FluidSynthLoaded());
}

// The music device on FluidSynth beside a real audio thread, as the games
// run it: the tune plays, and once it is all in memory the synthesizer goes
// and FluidSynth's library with it, while the tune plays on.
class FluidSynthAudio : public fixture::ThreadedAudioBackend {
 public:
  std::unique_ptr<tk::Synth> MakeSynth(const tk::SoundFontImage& soundFont, int rate,
                                       std::string& failure) override {
    return tk::MakeFluidSynth(soundFont, rate, failure);
  }
  std::string DefaultSoundFont() override { return tk::FluidSynthDefaultSoundFont(); }
};

TEST(FluidSynthDevice, LetsTheLibraryGoOnceTheTuneIsInMemory) {
  const fixture::WorkDir dir;
  fixture::WriteFile("Music.mid", fixture::ShortTune(2.0));
  FluidSynthAudio backend;
  backend.Record(FluidSynthAudio::kRate * 60);
  tk::MediaPlayer player(backend);
  ASSERT_TRUE(fixture::PlayBesideTheThread(player));
  player.FinishRendering();
  EXPECT_TRUE(player.Rendered());
  ASSERT_TRUE(fixture::WaitFor([] { return !FluidSynthLoaded(); }, std::chrono::seconds(20)))
      << "the library is kept after the tune is in memory";
  EXPECT_GT(backend.PeakOfNextHalfSecond(), 0.01f) << "and the tune plays on";
  player.Close();
}

// A tune too long to keep is synthesized live: the library stays while the
// device is open, and goes with it.
TEST(FluidSynthDevice, KeepsTheLibraryForATunePlayedLive) {
  const fixture::WorkDir dir;
  fixture::WriteFile("Music.mid", fixture::ShortTune(420.0));
  FluidSynthAudio backend;
  tk::MediaPlayer player(backend);
  ASSERT_TRUE(fixture::PlayBesideTheThread(player));
  EXPECT_TRUE(FluidSynthLoaded());
  player.Close();
  EXPECT_FALSE(FluidSynthLoaded());
}

}  // namespace
