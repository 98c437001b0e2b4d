// Writes the costliest tunes the music device still accepts, and the one that
// it refuses, for run_benchmarks.sh to measure the games with:
//
//   heavy_tune most-events FILE   as many events as a tune may hold, note on and
//                                 off pairs as densely as allowed (about 26 s)
//   heavy_tune densest FILE       a tune of 0 s with as many notes as allowed; the
//                                 games start it again on every movement tick
//   heavy_tune flood FILE         16 MB of program changes, all at 0 s: refused
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/Fixtures.h"
#include "toolkit/music/Midi.h"

using namespace fixture::midi;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: heavy_tune most-events|densest|flood FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  std::string track;
  if (kind == "most-events") {
    // 20 messages a millisecond tick group: one tick is 1/960 s, so 20 a tick
    // is 19,200 a second, under the limit with room for the loop's seam.
    track += Ev(0, {0xC0, 0});
    for (std::size_t i = 1; i < tk::kMaxTuneEvents; ++i) {
      const bool on = (i / 10) % 2 == 0;
      track += Ev(i % 20 == 0 ? 1 : 0, {on ? 0x90 : 0x80, 40 + static_cast<int>(i % 10) * 4, 100});
    }
  } else if (kind == "densest") {
    const std::size_t notes = tk::kMaxMessagesPerSecond / 51;  // 51 rounds touch one second
    for (std::size_t i = 0; i < notes; ++i) {
      track += Ev(0, {0x90 | static_cast<int>(i % 16), 30 + static_cast<int>(i % 64), 100});
    }
  } else if (kind == "flood") {
    track += Ev(0, {0xC0, 0});
    while (track.size() < (16u << 20) - 64) track += Ev(0, {1});  // running status
  } else {
    std::fprintf(stderr, "heavy_tune: unknown kind %s\n", kind.c_str());
    return 2;
  }
  // 480 ticks a quarter note of 0.5 s: 960 ticks a second.
  std::ofstream(argv[2], std::ios::binary) << Smf(0, 480, {track + EndOfTrack()});
  return 0;
}
