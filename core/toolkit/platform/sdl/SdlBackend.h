// The real backend: an SDL window, SDL events and SDL audio.
#pragma once

#include <memory>
#include <string>

#include "toolkit/backend/Backend.h"
#include "toolkit/image/Icon.h"

namespace tk {

// Creates the SDL backend, whose window shows `icon` (none when empty; the
// pixels must outlive the backend) and whose sound the mixer lists as
// `appName`; throws Exception when SDL cannot start.
std::unique_ptr<Backend> CreateSdlBackend(const Icon& icon, const std::string& appName);

// The system's own error box, for an error that came before the backend was
// up (SDL's, which may have no screen to show it on either).
void ShowSystemMessage(const std::string& title, const std::string& text);

}  // namespace tk
