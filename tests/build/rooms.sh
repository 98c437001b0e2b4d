#!/usr/bin/env bash
# The toolkit's rooms as the build holds them: a room compiles against an
# include folder of its own (CMake's toolkit_room), so it reaches the rooms it
# may use and no other. Each line below is a header a room may include, which
# must compile, or one of a room above it, which must not.
#   rooms.sh CXX ROOMS_DIR
set -euo pipefail
CXX=$1
ROOMS=$2
failures=0

# compiles ROOM HEADER: whether `#include "HEADER"` compiles in ROOM.
compiles() {
  echo "#include \"$2\"" | "$CXX" -std=c++17 -fsyntax-only -x c++ -I "$ROOMS/$1" - 2>/dev/null
}

check() {
  local want=$1 room=$2 header=$3
  if compiles "$room" "$header"; then got=may; else got=may-not; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $room $got include $header" >&2
    failures=$((failures + 1))
  fi
}

while read -r want room header; do
  [ -n "$want" ] && check "$want" "$room" "$header"
done <<'TABLE'
may      base                 toolkit/base/Errors.h
may-not  base                 toolkit/image/Surface.h
may      image                toolkit/base/FileReader.h
may-not  image                toolkit/backend/Backend.h
may      backend              toolkit/image/Text.h
may-not  backend              toolkit/music/Midi.h
may      music                toolkit/backend/Backend.h
may-not  music                toolkit/forms/Form.h
may      forms                toolkit/music/MediaPlayer.h
may-not  forms                toolkit/headless/HeadlessBackend.h
may-not  forms                toolkit/platform/sdl/SdlBackend.h
may      headless             toolkit/backend/Backend.h
may-not  headless             toolkit/music/MediaPlayer.h
may      platform/fluidsynth  toolkit/backend/Synth.h
may-not  platform/fluidsynth  toolkit/forms/Application.h
may-not  platform/text        toolkit/backend/Backend.h
may-not  platform/x11         toolkit/platform/sdl/SdlBackend.h
may-not  platform/sdl         toolkit/music/MediaPlayer.h
TABLE

[ "$failures" -eq 0 ] || exit 1
echo "PASS: every room reaches the rooms it may use, and no other"
