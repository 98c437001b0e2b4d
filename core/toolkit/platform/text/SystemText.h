// Text through SDL_ttf, with the font files chosen by fontconfig: how the SDL
// backend draws captions.
#pragma once

#include "toolkit/image/Text.h"

namespace tk {

// The one renderer of the system's fonts. Opened fonts are kept for the life
// of the program; a game uses a handful.
TextRenderer& SystemText();

// Reads fontconfig's set-up and finds the window font's files, regular and
// bold, on a thread of its own, so that the first captions need not wait for
// it. Called once, when the display is up; drawing waits for it where it must.
void PrepareSystemText();

}  // namespace tk
