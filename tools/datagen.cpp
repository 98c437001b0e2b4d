// datagen <outdir>: writes every picture and the tune of the games into outdir.
// datagen --icons <outdir>: writes the programs' icons into outdir: PNG files
// for the desktop and the raw pixels that the programs embed as window icon.
#include "DataGen.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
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

// The window icon's size in pixels; the build embeds <program>-64.rgba.
constexpr int kWindowIconSize = 64;

void WriteIcons(const std::filesystem::path& dir) {
  for (const char* program : {"tolvar", "tolvarduo"}) {
    for (int size : {48, 64, 128, 256}) {
      const std::string stem = std::string(program) + "-" + std::to_string(size);
      const std::vector<std::uint8_t> rgba = MakeIcon(program, size);
      WriteFile(dir / (stem + ".png"), ToPng(rgba, size, size));
      if (size == kWindowIconSize) WriteFile(dir / (stem + ".rgba"), rgba);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    const char* name = argc > 0 ? argv[0] : "datagen";
    std::fprintf(stderr, "usage: %s <outdir> | %s --icons <outdir>\n", name, name);
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    if (icons) {
      WriteIcons(dir);
      return 0;
    }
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
