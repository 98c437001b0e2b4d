// datagen <outdir>: writes every picture and the tune of the games into outdir.
#include "DataGen.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WritePicture(const std::filesystem::path& path, Canvas picture) {
  // Fuchsia would become a hole in the game window; nudge any stray one.
  picture.Replace(kFuchsia, Rgb{254, 0, 255});
  WriteFile(path, picture.ToBmp());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <outdir>\n", argc > 0 ? argv[0] : "datagen");
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    TextRenderer text;
    WritePicture(dir / "Start.bmp", MakeStartPicture(text));
    for (int level = 1; level <= 8; ++level) {
      char name[16];
      std::snprintf(name, sizeof name, "Level%02d.bmp", level);
      WritePicture(dir / name, MakeLevel(level));
    }
    WritePicture(dir / "Level1.bmp", MakeDuelArena());
    WritePicture(dir / "Cerveny.bmp", MakeResultPicture(text, Outcome::RedWins));
    WritePicture(dir / "Modry.bmp", MakeResultPicture(text, Outcome::BlueWins));
    WritePicture(dir / "Remiza.bmp", MakeResultPicture(text, Outcome::Draw));
    WriteFile(dir / "Music.mid", MakeTune());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
