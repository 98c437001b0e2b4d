// Whether the system's hand cursor can be shown.
#pragma once

namespace tk {

// False where SDL would crash showing its system hand cursor: SDL's Wayland
// driver before 2.32 looks the hand up in the desktop's cursor theme ("hand1",
// through libwayland-cursor) and does not check that the theme has it, as on
// a desktop with no cursor theme installed. The theme is searched as
// libwayland-cursor searches it: XCURSOR_THEME ("default" when unset) in the
// folders of XCURSOR_PATH or its default list, following the themes it
// inherits. Call once SDL's video has started.
bool HandCursorAvailable();

}  // namespace tk
