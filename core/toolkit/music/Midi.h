// Standard MIDI Files: the check the music device makes when it opens a tune,
// and the tune itself as one list of timed messages for the synthesizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/backend/Synth.h"

namespace tk {

struct MidiTune {
  std::vector<MidiMessage> messages;  // in playing order; ties keep track and file order
  std::vector<char> sysex;
  // Up to the latest end-of-track marker, so a closing rest counts as part of the tune.
  std::int64_t lengthUs = 0;
};

enum class MidiFault {
  None,
  NotMidi,    // no MIDI header at all, bare or wrapped in an RMID file
  Truncated,  // the file ends before its first track starts, or a track inside an event
  Malformed,  // the header or an event breaks the file format
  TooCostly,  // sound, but it would cost more to hold or to play than any tune does
};

// What a tune may cost. A file past either limit is refused at open instead of
// starving the game. Real tunes stay far below both: a dense five-minute
// orchestral file holds about 100,000 events and its busiest second a few
// hundred messages, while one MIDI cable carries at most about 1,500 a second.
//
// Events held (channel, system exclusive and tempo events): each costs about
// 70 bytes while the file is read and sorted, so a tune at the limit needs
// about 35 MB more and reads in a fraction of a second.
constexpr std::size_t kMaxTuneEvents = 500000;
// Messages in any one second of playing, the tune looping from its end back
// to its start; sending them is the synthesizer's work on the audio thread.
constexpr std::size_t kMaxMessagesPerSecond = 20000;
// The games restart an ended tune at their next 20 ms movement tick at the
// soonest, so a shorter tune still plays at most fifty times a second.
constexpr std::int64_t kShortestLoopUs = 20000;

struct MidiCheck {
  MidiFault fault = MidiFault::None;
  std::string detail;  // what is wrong, in words for an error message

  bool ok() const { return fault == MidiFault::None; }
};

// Reads a Standard MIDI File of format 0, 1 or 2 held in memory, bare or
// wrapped in an RMID file (RIFF). Tracks of formats 0 and 1 play together and
// share one tempo map; the tracks of format 2 play one after another, each with
// its own tempo. It reads the files that players play, faults and all:
// - a data byte of 0x80 or more in a channel message is clipped to 127;
// - running status goes on after meta and system exclusive events;
// - a track without an end marker ends at its last event;
// - a file that ends before its last track does (a track's length running past
//   the end of the file, fewer tracks than the header says) plays what it
//   holds, its last track up to its last complete event, as long as one track
//   starts in it;
// - unknown chunks, and whatever follows the last track, are skipped.
// Fills `tune` only when the file is read, and within every limit.
MidiCheck ReadMidi(const std::uint8_t* data, std::size_t size, MidiTune& tune);

// The tune's times as a sequencer at `rate` sample frames a second keeps them.
struct TuneFrames {
  std::vector<std::int64_t> due;  // when each message is due, in sample frames
  std::int64_t lengthMs = 0;      // the tune's length, rounded up to a millisecond
  std::int64_t endFrame = 0;      // the first frame at or after lengthMs
};
TuneFrames FramesOf(const MidiTune& tune, int rate);

}  // namespace tk
