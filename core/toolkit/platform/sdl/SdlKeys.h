// From SDL's key events to the games' virtual-key codes (toolkit/VirtualKeys.h).
#pragma once

namespace tk {

// The virtual-key code (0-255) of a key with SDL keycode `sdlKeycode` (what
// the active layout writes on it) and SDL scancode `sdlScancode` (where it
// lies), or -1 for a key that has none. As on a PC keyboard under the
// platform the games were made for:
// - A letter, digit or named key gives its code from what the layout writes.
// - Where the layout writes no Latin letter or digit (a Russian or Greek
//   letter, a French "é" on the 2), the code comes from the key's place on a
//   US keyboard: the key that writes Cyrillic "с" gives C.
// - With NumLock off the keypad's digits are the arrows and the keys above
//   them: 4 and 6 are Left and Right.
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode, bool numLock);

}  // namespace tk
