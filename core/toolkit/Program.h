// The program's start and end: the one place that joins the forms to the
// platform.
#pragma once

#include <functional>
#include <string>

#include "toolkit/forms/Application.h"
#include "toolkit/image/Icon.h"

namespace tk {

// Runs a program: creates the SDL backend with the window icon `icon` and the
// application, lets `create` make the main form, runs the loop, and turns an
// error that escapes start-up into the last-resort report. Returns the exit code.
int RunProgram(const std::string& title, const Icon& icon,
               const std::function<void(Application&)>& create);

}  // namespace tk
