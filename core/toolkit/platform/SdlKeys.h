// From SDL's key codes to the games' virtual-key codes (toolkit/VirtualKeys.h).
#pragma once

namespace tk {

// Maps an SDL keycode to the virtual-key code the games use (0-255), or -1
// for a key that has none.
int VirtualKeyFromSdl(int sdlKeycode);

}  // namespace tk
