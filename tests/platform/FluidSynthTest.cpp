// FluidSynth as the SDL backend makes it: its error texts, and its library,
// which is loaded only while a synthesizer lives. ./run test runs these under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/Fixtures.h"
#include "common/ThreadedAudio.h"
#include "toolkit/music/MediaPlayer.h"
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
    EXPECT_EQ(tk::MakeFluidSynth(font, 22050, failure), nullptr);
    EXPECT_EQ(failure, c.text);
  }
}

// The library is opened with the first synthesizer and closed with the last,
// whichever thread made it: a tune rendered into memory lets it go.
TEST(FluidSynthLibrary, IsLoadedWhileASynthesizerLives) {
  const std::string font = tk::FluidSynthDefaultSoundFont();
  ASSERT_FALSE(font.empty()) << "FluidSynth names no default sound font";
  EXPECT_FALSE(FluidSynthLoaded());
  std::string failure;
  std::unique_ptr<tk::Synth> synth = tk::MakeFluidSynth(font, 22050, failure);
  ASSERT_NE(synth, nullptr) << failure;
  EXPECT_TRUE(FluidSynthLoaded());
  std::unique_ptr<tk::Synth> second = tk::MakeFluidSynth(font, 22050, failure);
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
  std::unique_ptr<tk::Synth> MakeSynth(const std::string& soundFont, int rate,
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
