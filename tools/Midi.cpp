// Standard MIDI File output.
#include "Midi.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

// Collects timed events track by track and turns them into the bytes of a MIDI file. The public
// methods build raw messages and hand them to Add, which stores each with an order rank and its
// insertion index. Sorting waits until Chunk, which works on a copy, so events may be added in any
// tick order and a track can be written more than once. WriteMidiFile puts the header before the
// chunks and ends all tracks at the same tick.
void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
  events_.push_back({tick, order, static_cast<std::uint32_t>(events_.size()), std::move(bytes)});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
  // A zero length would sort the note-off ahead of its own note-on and leave the key sounding, and
  // a note-on with velocity 0 counts as a note-off in MIDI.
  if (length == 0 || key < 0 || key > 127 || velocity < 1 || velocity > 127)
    throw std::logic_error("bad note");
  const auto ch = static_cast<std::uint8_t>(channel & 15);
  Add(tick, 3,
      {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(key),
       static_cast<std::uint8_t>(velocity)});
  Add(tick + length, 2, {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(key), 64});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  Add(tick, 1,
      {static_cast<std::uint8_t>(0xC0 | (channel & 15)), static_cast<std::uint8_t>(program)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, 1,
      {static_cast<std::uint8_t>(0xB0 | (channel & 15)), static_cast<std::uint8_t>(controller),
       static_cast<std::uint8_t>(value)});
}

void MidiTrack::Meta(std::uint32_t tick, int type, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> bytes{0xFF, static_cast<std::uint8_t>(type),
                                  static_cast<std::uint8_t>(data.size())};
  bytes.insert(bytes.end(), data.begin(), data.end());
  Add(tick, 0, std::move(bytes));
}

void MidiTrack::Name(const char* name) {
  Meta(0, 0x03, std::vector<std::uint8_t>(name, name + std::strlen(name)));
}

namespace {
// Writes seven bits per byte, high group first, with the top bit set on all bytes but the last.
// The groups are taken from the low end and emitted backwards: 480 leaves 0x60, then 0x83, in buf
// and goes out as 83 60. Five bytes are enough for 32 bits, and zero gives a single 0 byte.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
}  // namespace

std::vector<std::uint8_t> MidiTrack::Chunk(std::uint32_t endTick) const {
  std::vector<Event> sorted = events_;
  std::sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.order != b.order) return a.order < b.order;
    // std::sort is not stable, so the insertion index keeps tied events in the order they were
    // added.
    return a.sequence < b.sequence;
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  for (const Event& e : sorted) {
    if (e.tick > endTick) throw std::logic_error("event after the end of the track");
    // Times are stored as gaps from the previous event. This relies on the sort, as the unsigned
    // difference would wrap if ticks ever went backwards.
    PutVarLen(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  PutVarLen(body, endTick - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
  Put32(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<std::uint8_t> WriteMidiFile(int ticksPerQuarter, const std::vector<MidiTrack>& tracks,
                                        std::uint32_t endTick) {
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(tracks.size()));
  out.push_back(static_cast<std::uint8_t>(ticksPerQuarter >> 8));
  out.push_back(static_cast<std::uint8_t>(ticksPerQuarter));
  for (const MidiTrack& t : tracks) {
    const auto chunk = t.Chunk(endTick);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}
