// The real backend: an SDL window, SDL events and SDL audio.
#pragma once

#include <memory>

#include "toolkit/Backend.h"

namespace tk {

// Maps an SDL keycode to the virtual-key code the games use (0-255), or -1
// for a key that has none.
int VirtualKeyFromSdl(int sdlKeycode);

// Creates the SDL backend; throws Exception when SDL cannot start.
std::unique_ptr<Backend> CreateSdlBackend();

}  // namespace tk
