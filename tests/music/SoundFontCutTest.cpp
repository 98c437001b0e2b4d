// The sound font cut down to what a tune sounds, on a small font of known
// presets, instruments and samples. Tests/platform checks with FluidSynth that
// the cut sounds as the whole font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/Fixtures.h"
#include "toolkit/music/SoundFont.h"

namespace {

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The font that `pieces` lay out from `font`.
std::string LaidOut(const std::string& font, const std::vector<tk::SoundFontImage::Piece>& pieces) {
  std::string out;
  for (const tk::SoundFontImage::Piece& p : pieces) {
    out += p.bytes.empty() ? font.substr(p.from, p.length) : p.bytes;
  }
  return out;
}

// The records of preset table `id` of `font`, the closing one left out.
std::vector<std::string> Records(const std::string& font, const char* id, std::size_t size) {
  const std::size_t at = font.find(id, font.find("pdta"));
  std::vector<std::string> out;
  for (std::size_t r = 0; r + 1 < Le(font, at + 4, 4) / size; ++r) {
    out.push_back(font.substr(at + 8 + r * size, size));
  }
  return out;
}

std::vector<std::string> Names(const std::vector<std::string>& records) {
  std::vector<std::string> out;
  for (const std::string& r : records) out.push_back(r.substr(0, r.find('\0')));
  return out;
}

TEST(SoundFontCut, KeepsWhatTheTunesKeysPlayAndRenumbersIt) {
  const std::string font = fixture::TinySoundFont();
  const tk::ReadAt readAt = [&font](std::uint64_t pos, unsigned char* out, std::size_t n) {
    if (pos > font.size() || n > font.size() - pos) return false;
    std::memcpy(out, font.data() + pos, n);
    return true;
  };
  const struct {
    const char* what;
    std::vector<tk::MidiMessage> messages;
    std::vector<std::string> presets, instruments, samples;
  } cases[] = {
      {"a high note on the piano: its upper zone, no drum",
       {{0, 0x90, 70, 100}},
       {"Piano", "Drums"},
       {"Split"},
       {"Sample1"}},
      {"a drum of the first range: the pair, and the piano's lower zone for the fallback",
       {{0, 0x99, 36, 100}},
       {"Piano", "Drums"},
       {"Split", "Pair"},
       {"Sample0", "Sample2", "Sample3"}},
      {"the organ, with a note-on of velocity 0 that plays nothing",
       {{0, 0xC1, 5, 0}, {0, 0x91, 40, 0}, {0, 0x91, 61, 90}},
       {"Piano", "Organ", "Drums"},
       {"Split", "Pair"},
       {"Sample1", "Sample2", "Sample3"}},
      {"no note", {}, {"Piano", "Drums"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<tk::SoundFontImage::Piece> pieces =
        tk::CutFont(readAt, font.size(), tk::SoundsOf(c.messages));
    ASSERT_FALSE(pieces.empty());
    const std::string cut = LaidOut(font, pieces);
    const tk::ReadAt cutAt = [&cut](std::uint64_t pos, unsigned char* out, std::size_t n) {
      if (pos > cut.size() || n > cut.size() - pos) return false;
      std::memcpy(out, cut.data() + pos, n);
      return true;
    };
    EXPECT_EQ(tk::SoundFontFault(cutAt, cut.size()), "");
    EXPECT_EQ(Names(Records(cut, "phdr", 38)), c.presets);
    EXPECT_EQ(Names(Records(cut, "inst", 22)), c.instruments);
    const std::vector<std::string> samples = Records(cut, "shdr", 46);
    EXPECT_EQ(Names(samples), c.samples);
    // Each sample's points, 100 and the 46 after them, follow one another
    // from the start of the cut font's sample data; its loop moves with it.
    const std::size_t smpl = cut.find("smpl") + 8;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      SCOPED_TRACE(samples[i].substr(0, 7));
      const std::uint32_t start = Le(samples[i], 20, 4);
      EXPECT_EQ(start, 146 * i);
      EXPECT_EQ(Le(samples[i], 24, 4), start + 100);
      EXPECT_EQ(Le(samples[i], 28, 4), start + 10);
      EXPECT_EQ(Le(samples[i], 32, 4), start + 90);
      const int original = samples[i][6] - '0';
      EXPECT_EQ(cut.substr(smpl + 2 * start, 292),
                font.substr(font.find("smpl") + 8 + 292 * original, 292));
    }
    EXPECT_EQ(Le(cut, cut.find("smpl") + 4, 4), 292 * samples.size());
    // The left and right samples of the pair name each other by their new numbers.
    for (const std::string& s : samples) {
      if (Le(s, 44, 2) == 1) continue;
      const std::uint32_t link = Le(s, 42, 2);
      ASSERT_LT(link, samples.size());
      EXPECT_EQ(Le(samples[link], 42, 2), static_cast<std::uint32_t>(&s - samples.data()));
    }
  }
}

}  // namespace
