// Writing Standard MIDI Files: tracks of timed events, put out as type 1.
#pragma once

#include <cstdint>
#include <vector>

class MidiTrack {
 public:
  // A note of `length` ticks: its note-off always lands before any later
  // note-on at the same tick, so repeated notes never cut each other.
  void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
  void Program(std::uint32_t tick, int channel, int program);
  void Control(std::uint32_t tick, int channel, int controller, int value);
  void Meta(std::uint32_t tick, int type, std::vector<std::uint8_t> data);
  void Name(const char* name);

  // The track chunk, its end-of-track at `endTick`; every event must lie at or
  // before it.
  std::vector<std::uint8_t> Chunk(std::uint32_t endTick) const;

 private:
  struct Event {
    std::uint32_t tick;
    int order;  // at one tick: meta, then controls, then note-offs, then note-ons
    std::uint32_t sequence;
    std::vector<std::uint8_t> bytes;
  };
  void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
  std::vector<Event> events_;
};

// A type 1 file: header chunk, then the tracks in order.
std::vector<std::uint8_t> WriteMidiFile(int ticksPerQuarter, const std::vector<MidiTrack>& tracks,
                                        std::uint32_t endTick);
