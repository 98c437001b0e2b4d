// The real backend: an SDL window, SDL events and SDL audio.
#pragma once

#include <memory>

#include "toolkit/Backend.h"
#include "toolkit/Icon.h"

namespace tk {

// Creates the SDL backend, whose window shows `icon` (none when empty; the
// pixels must outlive the backend); throws Exception when SDL cannot start.
std::unique_ptr<Backend> CreateSdlBackend(const Icon& icon = {});

}  // namespace tk
