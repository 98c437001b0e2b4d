// The tune's file as the music device opens it: read whole and checked, so a
// missing, unreadable or damaged file fails at open with a text for its cause.
#pragma once

#include <string>

#include "toolkit/music/Midi.h"

namespace tk {

// The tune in the file `name` (relative to the working directory). Throws
// EMCIDeviceError: the system's reason when it cannot be read; when it is no
// regular file, too large, no MIDI file, cut short, too heavy to play or
// damaged, a text that says so with the file's full path.
MidiTune ReadTune(const std::string& name);

}  // namespace tk
