// What datagen makes: the pictures and the tune of data/.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "Text.h"

// Every picture fills the arena box unstretched.
constexpr int kPictureWidth = 700;
constexpr int kPictureHeight = 450;

// The single-player start point and the duel's start cells, in picture pixels
// (the arena box sits at client offset 10, 10).
constexpr int kSoloStartX = 390, kSoloStartY = 210;
constexpr int kRedStartX = 360, kBlueStartX = 339, kDuelStartY = 225;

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
