// Test fixtures: files written into a private working directory.
#include "common/Fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fixture {

WorkDir::WorkDir() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
  char tmpl[] = "/tmp/tolvar-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

WorkDir::~WorkDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
  const std::string cmd = "rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) std::perror("rm");
}

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

namespace {
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutBE32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back((x >> s) & 0xFF);
}
void PutVarLen(std::vector<std::uint8_t>& v, std::uint32_t x) {
  std::uint8_t bytes[5];
  int n = 0;
  bytes[n++] = x & 0x7F;
  while (x >>= 7) bytes[n++] = 0x80 | (x & 0x7F);
  while (n--) v.push_back(bytes[n]);
}
}  // namespace

std::vector<std::uint8_t> Bmp24(int w, int h, const std::function<tk::Color(int, int)>& colourAt) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, 54 + row * h);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, w);
  Put32(v, h);
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, row * h);
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const tk::Color c = colourAt(x, y);
      v.push_back(c.b);
      v.push_back(c.g);
      v.push_back(c.r);
    }
    for (int p = w * 3; p < row; ++p) v.push_back(0);
  }
  return v;
}

std::vector<std::uint8_t> PlainBmp(int w, int h, tk::Color c) {
  return Bmp24(w, h, [c](int, int) { return c; });
}

std::vector<std::uint8_t> ArenaBmp(int border, tk::Color wall) {
  return Bmp24(700, 450, [=](int x, int y) {
    const bool edge = x < border || y < border || x >= 700 - border || y >= 450 - border;
    return edge ? wall : tk::clWhite;
  });
}

std::vector<std::uint8_t> ShortTune(double seconds) {
  // 480 ticks a quarter note at 120 bpm: 960 ticks a second.
  std::vector<std::uint8_t> track;
  auto event = [&](std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    PutVarLen(track, delta);
    track.insert(track.end(), bytes);
  };
  event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter note
  event(0, {0xC0, 0});
  const int notes = 4;
  const std::uint32_t length = static_cast<std::uint32_t>(seconds * 960 / notes);
  for (int i = 0; i < notes; ++i) {
    event(0, {0x90, static_cast<std::uint8_t>(60 + 2 * i), 90});
    event(length, {0x80, static_cast<std::uint8_t>(60 + 2 * i), 0});
  }
  event(0, {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> v = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0};
  v.insert(v.end(), {'M', 'T', 'r', 'k'});
  PutBE32(v, static_cast<std::uint32_t>(track.size()));
  v.insert(v.end(), track.begin(), track.end());
  return v;
}

void WriteGameFiles() {
  WriteFile("Start.bmp", PlainBmp(70, 45, kStartColour));
  for (int i = 1; i <= 8; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%02d.bmp", i);
    WriteFile(name, Bmp24(700, 450, [i](int x, int y) {
                return x < 10 && y < 10 ? LevelMarker(i) : tk::clWhite;
              }));
  }
  WriteFile("Level1.bmp", ArenaBmp());
  WriteFile("Cerveny.bmp", PlainBmp(70, 45, kRedWinsColour));
  WriteFile("Modry.bmp", PlainBmp(70, 45, kBlueWinsColour));
  WriteFile("Remiza.bmp", PlainBmp(70, 45, kDrawColour));
  WriteFile("Music.mid", ShortTune());
}

}  // namespace fixture
