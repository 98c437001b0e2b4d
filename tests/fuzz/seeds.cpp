// Writes the seed corpus of the fuzz targets from the test fixtures:
//   fuzz_seeds DIR   makes DIR/bmp/*.bmp and DIR/midi/*.mid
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
  for (const auto& [name, file] : fixture::TolerantTunes()) {
    Write(dir / "midi" / (name + ".mid"), {file.begin(), file.end()});
  }
  return 0;
}
