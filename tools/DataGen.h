// What datagen makes: the pictures and the tune of data/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Png.h"
#include "Text.h"
#include "Worm.h"

// Every picture fills the arena box unstretched.
constexpr int kPictureWidth = 700;
constexpr int kPictureHeight = 450;

// Where the arena box sits in the window, in client pixels.
constexpr int kArenaLeft = 10, kArenaTop = 10;
// The games' start cells in picture pixels: the arenas keep a white lane there.
constexpr int kSoloStartX = kSoloStart.x - kArenaLeft, kSoloStartY = kSoloStart.y - kArenaTop;
constexpr int kDuelStartY = kRedStart.y - kArenaTop;
static_assert(kBlueStart.y == kRedStart.y, "the duel's worms start on one row");

// Level01.bmp to Level08.bmp: `level` 1 to 8, each harder than the last.
Canvas MakeLevel(int level);
// Level1.bmp: the duel arena, the same seen from either side.
Canvas MakeDuelArena();

// Start.bmp: the title picture of both games.
Canvas MakeStartPicture(TextRenderer& text);
enum class Outcome { RedWins, BlueWins, Draw };
// Cerveny.bmp, Modry.bmp, Remiza.bmp.
Canvas MakeResultPicture(TextRenderer& text, Outcome outcome);

// The cartoon worm of the pictures, crawling along a wave: `segments` round
// segments from the tail at (x, y) towards the head, `dir` +1 heading right, -1
// heading left; `phase` in degrees shifts the wave. `scale` 1 is the size of the
// worms in the pictures; the icons draw bigger ones.
void DrawWorm(Canvas& c, int x, int y, int segments, int dir, Rgb colour, int phase, bool crown,
              double scale = 1.0);

// A white cloud with its left bulge centred at (x, y), `s` times its size in
// the title picture.
void DrawCloud(Canvas& c, double x, double y, double s);

// The icon of a program ("tolvar" or "tolvarduo") at `size` x `size` pixels,
// as straight (not premultiplied) RGBA, row after row. Sizes that divide 768.
std::vector<std::uint8_t> MakeIcon(const std::string& program, int size);

// Music.mid: a Standard MIDI File of type 1.
std::vector<std::uint8_t> MakeTune();
