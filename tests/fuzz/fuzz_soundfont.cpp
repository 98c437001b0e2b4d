// Fuzz target: a sound font cut down to what a tune sounds, as the music
// device cuts it before the synthesizer loads it. The cut font must lie within
// the file and, for a font that passes the check at open, pass it too and hold
// together: every index of its tables points into the table it names, and
// every sample into its sample data.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/music/SoundFont.h"

namespace {

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Says which rule a finding broke, then ends as a crash for the fuzzer.
[[noreturn]] void Broken(const char* rule) {
  std::fprintf(stderr, "the cut font breaks: %s\n", rule);
  std::abort();
}
#define CHECK(rule) ((rule) ? (void)0 : Broken(#rule))

// The records of the cut font's table `id`, the closing one included.
struct Table {
  std::size_t at = 0, size = 0, count = 0;
  std::uint32_t Word(std::size_t r, std::size_t offset, const std::string& font) const {
    return Le(font, at + r * size + offset, 2);
  }
};

// Where the body of the form's list `type` starts, walking the form's chunks.
std::size_t List(const std::string& font, const char* type) {
  for (std::size_t pos = 12; pos + 12 <= font.size();) {
    if (font.compare(pos, 4, "LIST") == 0 && font.compare(pos + 8, 4, type) == 0) return pos + 12;
    pos += 8 + Le(font, pos + 4, 4);
    pos += pos & 1;
  }
  Broken("a list is missing");
}

void CheckTables(const std::string& font) {
  const char* ids[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
  const std::size_t sizes[] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
  Table t[9];
  std::size_t pos = List(font, "pdta");
  for (int i = 0; i < 9; ++i) {
    CHECK(font.compare(pos, 4, ids[i]) == 0);
    t[i] = {pos + 8, sizes[i], Le(font, pos + 4, 4) / sizes[i]};
    CHECK(t[i].count >= 1);
    pos += 8 + Le(font, pos + 4, 4);
  }
  const std::size_t smpl = List(font, "sdta");
  CHECK(font.compare(smpl, 4, "smpl") == 0);
  const std::uint32_t points = Le(font, smpl + 4, 4) / 2;
  // Headers, bags, generators: 0-3 the presets', 4-7 the instruments'.
  for (int head : {0, 4}) {
    const std::size_t bagAt = head == 0 ? 24 : 20;
    const std::uint32_t link = head == 0 ? 41 : 53;
    const Table& target = head == 0 ? t[4] : t[8];
    for (std::size_t h = 0; h + 1 < t[head].count; ++h) {
      CHECK(t[head].Word(h, bagAt, font) <= t[head].Word(h + 1, bagAt, font));
    }
    CHECK(t[head].Word(t[head].count - 1, bagAt, font) == t[head + 1].count - 1);
    for (std::size_t b = 0; b + 1 < t[head + 1].count; ++b) {
      CHECK(t[head + 1].Word(b, 0, font) <= t[head + 1].Word(b + 1, 0, font));
      CHECK(t[head + 1].Word(b, 2, font) <= t[head + 1].Word(b + 1, 2, font));
    }
    CHECK(t[head + 1].Word(t[head + 1].count - 1, 0, font) == t[head + 3].count - 1);
    CHECK(t[head + 1].Word(t[head + 1].count - 1, 2, font) == t[head + 2].count - 1);
    for (std::size_t g = 0; g + 1 < t[head + 3].count; ++g) {
      if (t[head + 3].Word(g, 0, font) == link) {
        CHECK(t[head + 3].Word(g, 2, font) + 1 < target.count);
      }
    }
  }
  for (std::size_t s = 0; s + 1 < t[8].count; ++s) {
    const std::size_t at = t[8].at + s * 46;
    CHECK(Le(font, at + 20, 4) <= Le(font, at + 24, 4) && Le(font, at + 24, 4) <= points);
    if (Le(font, at + 44, 2) != 1) CHECK(Le(font, at + 42, 2) + 1 < t[8].count);
  }
}

}  // namespace

// The input: a byte that says what the tune sounds (even: every key of every
// program; odd: the programs and keys of the next 8 bytes, in pairs), then the
// 8 bytes, then the font.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  constexpr std::size_t kHead = 9;
  if (inputSize < kHead) return 0;
  tk::TuneSounds sounds;
  if (input[0] % 2 == 0) {
    sounds.programs.set();
    for (auto& keys : sounds.keys) keys.set();
  } else {
    sounds.programs.set(0);
    for (std::size_t i = 1; i < kHead; i += 2) {
      sounds.programs.set(input[i] & 0x7F);
      sounds.keys[input[i] & 0x7F].set(input[i + 1] & 0x7F);
      sounds.keys[0].set(input[i + 1] & 0x7F);
    }
  }
  const std::uint8_t* data = input + kHead;
  const std::size_t size = inputSize - kHead;
  const tk::ReadAt readAt = [&](std::uint64_t pos, unsigned char* out, std::size_t n) {
    if (pos > size || n > size - pos) return false;
    std::memcpy(out, data + pos, n);
    return true;
  };
  const std::vector<tk::SoundFontImage::Piece> pieces = tk::CutFont(readAt, size, sounds);
  if (pieces.empty()) return 0;
  std::string font;
  for (const tk::SoundFontImage::Piece& p : pieces) {
    if (p.bytes.empty()) {
      CHECK(p.from <= size && p.length <= size - p.from);
      font.append(reinterpret_cast<const char*>(data) + p.from, p.length);
    } else {
      font += p.bytes;
    }
  }
  const tk::ReadAt cutAt = [&font](std::uint64_t pos, unsigned char* out, std::size_t n) {
    if (pos > font.size() || n > font.size() - pos) return false;
    std::memcpy(out, font.data() + pos, n);
    return true;
  };
  // A font passes the check at open before it is cut; its cut passes it too.
  if (!tk::SoundFontFault(readAt, size).empty()) return 0;
  CHECK(tk::SoundFontFault(cutAt, font.size()).empty());
  CheckTables(font);
  return 0;
}
