// What datagen makes: the pictures and the tune of data/.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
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

// Music.mid: a Standard MIDI File of type 1.
std::vector<std::uint8_t> MakeTune();
