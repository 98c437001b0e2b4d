#!/usr/bin/env bash
# The test programs of the portable code link no library of the platform:
# neither by a library they need (SDL, SDL_ttf, fontconfig, FreeType, Xlib,
# FluidSynth) nor by the platform's code built in (FluidSynth is opened by
# name at run time, so its loader is looked for too).
#   headless_links.sh PROGRAM...
set -euo pipefail
failures=0
for program in "$@"; do
  libs=$(readelf -d "$program" | grep NEEDED | grep -oE 'lib(SDL|fontconfig|freetype|X11|Xext|fluidsynth)[^]]*' || true)
  ours=$(nm -C "$program" | grep -oE 'tk::(MakeFluidSynth|SystemText|CreateSdlBackend)' | sort -u || true)
  if [ -n "$libs$ours" ]; then
    echo "FAIL: $(basename "$program") links the platform: $libs $ours" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $# test programs link no library of the platform"
