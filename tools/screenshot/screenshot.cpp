// screenshot tolvar|tolvarduo <datadir> <out.png>: plays the first seconds of
// a round of the game on the headless backend, steered by a fixed script, and
// writes the window as the player sees it as a PNG file, its see-through
// pixels transparent. The virtual clock makes every run the same: the same
// data and fonts give the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Png.h"
#include "duel/Form1.h"
#include "solo/Form1.h"
#include "toolkit/forms/Application.h"
#include "toolkit/headless/HeadlessBackend.h"

namespace {

constexpr int kTickMs = 20;  // one movement tick

// One piece of a worm's steering: the key held (0 for none) for `ticks`
// movement ticks.
struct Steer {
  int key;
  int ticks;
};
using Script = std::vector<Steer>;

// tolvar on its first arena: the worm leaves its start cell heading right,
// turns back above its start and winds off down to the left, clear of the
// walls; 552 ticks, 11 s, so the clock shows 0:19 and the score 110.
const Script kSoloScript = {
    {0, 50},         {vk::Left, 45},  {0, 30},        {vk::Left, 25}, {0, 60},
    {vk::Right, 22}, {0, 40},         {vk::Left, 30}, {0, 50},        {vk::Left, 28},
    {0, 40},         {vk::Right, 45}, {0, 25},        {vk::Left, 22}, {0, 40},
};

// tolvarduo: red (arrows) leaves the middle heading right, turns back above
// its start and winds off to the left between the obstacles; 387 ticks, 8 s.
const Script kRedScript = {
    {0, 50},         {vk::Left, 32}, {0, 15},        {vk::Left, 28}, {0, 40},
    {vk::Right, 14}, {0, 30},        {vk::Left, 28}, {0, 35},        {vk::Right, 30},
    {0, 10},         {vk::Left, 50}, {0, 25},
};

// Red's script with blue's keys (C turns left, V right): blue starts back to
// back with red, so the two trails mirror each other through the middle.
Script BlueMirror(const Script& red) {
  Script blue = red;
  for (Steer& s : blue) {
    if (s.key == vk::Left) s.key = vk::C;
    if (s.key == vk::Right) s.key = vk::V;
  }
  return blue;
}

int Ticks(const Script& script) {
  int ticks = 0;
  for (const Steer& s : script) ticks += s.ticks;
  return ticks;
}

// The key `script` holds at movement tick `tick`; 0 past its end.
int KeyAt(const Script& script, int tick) {
  for (const Steer& s : script) {
    if (tick < s.ticks) return s.key;
    tick -= s.ticks;
  }
  return 0;
}

// Plays `scripts` together, one per worm, from a round's start: each tick
// presses and lets go of keys where its script changes, then lets the tick run.
void Play(tk::Application& app, const std::vector<Script>& scripts) {
  int ticks = 0;
  for (const Script& s : scripts) ticks = std::max(ticks, Ticks(s));
  std::vector<int> held(scripts.size(), 0);
  for (int tick = 0; tick < ticks; ++tick) {
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      const int key = KeyAt(scripts[i], tick);
      if (key == held[i]) continue;
      if (held[i]) app.KeyUp(held[i]);
      if (key) app.KeyDown(key);
      held[i] = key;
    }
    app.Advance(kTickMs);
  }
  for (int key : held) {
    if (key) app.KeyUp(key);
  }
}

// The window's pixels as RGBA; the see-through colour becomes transparent.
std::vector<std::uint8_t> WindowPixels(const tk::Form& form) {
  const tk::Surface& s = form.Canvas();
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(s.Width()) * s.Height() * 4);
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const tk::Color c = *s.ReadPixel(x, y);
      const bool hole = c == form.TransparentColor;
      rgba.insert(rgba.end(), {c.r, c.g, c.b, static_cast<std::uint8_t>(hole ? 0 : 255)});
    }
  }
  return rgba;
}

// Fails when the game has shown an error box: a picture or the tune missing,
// say.
void CheckNoErrors(const tk::HeadlessBackend& backend) {
  if (!backend.Messages().empty()) {
    throw std::runtime_error("the game showed an error: " + backend.Messages().front().text);
  }
}

// Creates the game's window as the program does, starts a new game and its
// first round, plays the scripts and puts the window's pixels in `rgba`.
// Returns false when a worm has crashed: the arena no longer suits the script,
// and the picture shows where.
template <typename F>
bool Shoot(const std::string& title, const std::vector<Script>& scripts,
           std::vector<std::uint8_t>& rgba) {
  auto owned = std::make_unique<tk::HeadlessBackend>();
  tk::HeadlessBackend& backend = *owned;
  tk::Application app(std::move(owned), title);
  F& form = app.CreateForm<F>();
  for (int key : {vk::F2, vk::Space}) {
    app.KeyDown(key);
    app.KeyUp(key);
  }
  CheckNoErrors(backend);
  if (!form.Timer1.Enabled()) throw std::runtime_error("the round did not start");
  Play(app, scripts);
  CheckNoErrors(backend);
  rgba = WindowPixels(form);
  return form.Timer1.Enabled();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s tolvar|tolvarduo <datadir> <out.png>\n",
                 argc > 0 ? argv[0] : "screenshot");
    return 2;
  }
  const std::string game = argv[1];
  try {
    const std::filesystem::path out = std::filesystem::absolute(argv[3]);
    // The games read their pictures and tune by bare name from the working directory.
    std::filesystem::current_path(argv[2]);
    std::vector<std::uint8_t> rgba;
    bool survived = false;
    if (game == "tolvar") {
      survived = Shoot<solo::TForm1>(game, {kSoloScript}, rgba);
    } else if (game == "tolvarduo") {
      survived = Shoot<duel::TForm1>(game, {kRedScript, BlueMirror(kRedScript)}, rgba);
    } else {
      std::fprintf(stderr, "screenshot: unknown game %s\n", game.c_str());
      return 2;
    }
    const std::vector<std::uint8_t> png = ToPng(rgba, tk::kClientWidth, tk::kClientHeight);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + out.string());
    if (!survived) {
      std::fprintf(stderr, "screenshot: a worm crashed; %s shows where: mend the script\n",
                   out.string().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshot: %s\n", e.what());
    return 1;
  }
  return 0;
}
