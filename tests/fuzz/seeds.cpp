// Writes the seed corpus of the fuzz targets from the test fixtures:
//   fuzz_seeds DIR   makes DIR/bmp/*.bmp, DIR/midi/*.mid and DIR/soundfont/*.sf2
// The committed corpus in tests/fuzz/corpus/ was made with it, plus the
// generator's own tune (data/Music.mid).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/Fixtures.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir / "bmp");
  fs::create_directories(dir / "midi");
  fs::create_directories(dir / "soundfont");
  for (const fixture::BmpFormat& f : fixture::BmpFormats()) {
    std::string name = f.name;
    for (char& c : name) {
      if (c == ' ') c = '-';
    }
    Write(dir / "bmp" / (name + ".bmp"), f.file);
  }
  Write(dir / "bmp" / "plain-24-bit.bmp", fixture::PlainBmp(5, 3, tk::Color{10, 20, 30}));
  const auto gradient = [](int x, int y) {
    return tk::Color{static_cast<std::uint8_t>(x * 28), static_cast<std::uint8_t>(y * 36), 255};
  };
  Write(dir / "bmp" / "gradient-24-bit.bmp", fixture::Bmp24(9, 7, gradient));
  Write(dir / "midi" / "short.mid", fixture::ShortTune(0.5));
  Write(dir / "midi" / "two-seconds.mid", fixture::ShortTune(2.0));
  // The sound font after the nine bytes that say what the tune sounds: every
  // key of every program, or a high piano note and a drum.
  const std::string font = fixture::TinySoundFont();
  const std::string every(9, '\0'), few("\1\0\106\0\44\5\75\0\106", 9);
  for (const auto& [name, file] :
       {std::pair{"every", every + font}, std::pair{"few", few + font},
        std::pair{"cut-short", every + font.substr(0, font.size() / 2)}}) {
    Write(dir / "soundfont" / (std::string("tiny-") + name + ".sf2"), {file.begin(), file.end()});
  }
  for (const auto& [name, file] : fixture::TolerantTunes()) {
    Write(dir / "midi" / (name + ".mid"), {file.begin(), file.end()});
  }
  return 0;
}
