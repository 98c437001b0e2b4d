// Writes the costliest tunes the music device still accepts, and the one that
// it refuses, for heavy_tunes.sh to measure the games with:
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

#include "toolkit/Midi.h"

namespace {

// Delta time 0 or a one-byte delta, then the message bytes.
void Event(std::string& t, std::uint8_t delta, std::initializer_list<int> bytes) {
  t += static_cast<char>(delta);
  for (int b : bytes) t += static_cast<char>(b);
}

std::string Be32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A format 0 file at 480 ticks a quarter note of 0.5 s: 960 ticks a second.
std::string Smf(const std::string& track) {
  return std::string("MThd") + Be32(6) + std::string{0, 0, 0, 1, 480 >> 8, char(480 & 0xFF)} +
         "MTrk" + Be32(static_cast<std::uint32_t>(track.size() + 4)) + track + std::string("\0\xFF\x2F\0", 4);
}

}  // namespace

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
    Event(track, 0, {0xC0, 0});
    for (std::size_t i = 1; i < tk::kMaxTuneEvents; ++i) {
      const bool on = (i / 10) % 2 == 0;
      Event(track, i % 20 == 0 ? 1 : 0, {on ? 0x90 : 0x80, 40 + static_cast<int>(i % 10) * 4, 100});
    }
  } else if (kind == "densest") {
    const std::size_t notes = tk::kMaxMessagesPerSecond / 51;  // 51 rounds touch one second
    for (std::size_t i = 0; i < notes; ++i) {
      Event(track, 0, {0x90 | static_cast<int>(i % 16), 30 + static_cast<int>(i % 64), 100});
    }
  } else if (kind == "flood") {
    Event(track, 0, {0xC0, 0});
    while (track.size() < (16u << 20) - 64) Event(track, 0, {1});
  } else {
    std::fprintf(stderr, "heavy_tune: unknown kind %s\n", kind.c_str());
    return 2;
  }
  std::ofstream(argv[2], std::ios::binary) << Smf(track);
  return 0;
}
