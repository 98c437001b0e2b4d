// Reading and checking Standard MIDI Files, and the tune's times in sample
// frames.
#include "toolkit/music/Midi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tk {
namespace {

// Longer than any background tune; keeps every time in range of 64-bit sample counts.
constexpr double kMaxLengthUs = 24.0 * 3600.0 * 1e6;
constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 bpm)

// One event of a track at its tick, before the tracks are merged and timed.
struct TrackEvent {
  enum Kind : std::uint8_t { Message, Tempo, End };
  std::int64_t tick = 0;
  Kind kind = Message;
  std::uint32_t tempo = 0;  // Tempo only: microseconds per quarter note
  MidiMessage message;
};

MidiCheck Fault(MidiFault fault, std::string detail) {
  return {fault, std::move(detail)};
}

std::uint32_t Big32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::uint16_t Big16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The events of one track chunk (its bytes without the chunk header).
class TrackReader {
 public:
  // `eventsLeft`: how many more events the whole tune may hold. `endsWithFile`:
  // the chunk's length ran past the end of the file, and its bytes are the rest
  // of the file.
  TrackReader(const std::uint8_t* data, std::size_t size, bool endsWithFile, int number,
              std::size_t& eventsLeft)
      : p_(data),
        size_(size),
        endsWithFile_(endsWithFile),
        number_(number),
        eventsLeft_(eventsLeft) {}

  MidiCheck Read(std::vector<TrackEvent>& out, std::vector<char>& sysex) {
    std::int64_t tick = 0;
    // Running status: the last channel status of the track. Meta and system
    // exclusive events leave it as it is, as players read files.
    std::uint8_t running = 0;
    bool ended = false;
    while (pos_ < size_ && !ended) {
      const std::int64_t before = tick;
      if (MidiCheck c = Event(tick, running, ended, out, sysex); !c.ok()) {
        // A file cut short ends its last track at the last complete event.
        if (c.fault != MidiFault::Truncated || !endsWithFile_) return c;
        tick = before;
        break;
      }
    }
    out.push_back({tick, TrackEvent::End, 0, {}});
    return {};
  }

 private:
  // Reads the next event, its delta time added to `tick`; sets `ended` at the
  // end-of-track event. Keeps nothing of an event that is cut short.
  MidiCheck Event(std::int64_t& tick, std::uint8_t& running, bool& ended,
                  std::vector<TrackEvent>& out, std::vector<char>& sysex) {
    std::uint32_t delta = 0;
    if (MidiCheck c = VarLen(delta); !c.ok()) return c;
    tick += delta;
    if (pos_ >= size_) return CutShort();

    std::uint8_t status = p_[pos_];
    if (status < 0x80) {
      if (running == 0) return Bad("a data byte stands where an event should start");
      status = running;
    } else {
      ++pos_;
    }

    if (status < 0xF0) {
      running = status;
      const int kind = status & 0xF0;
      const std::size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (size_ - pos_ < count) return CutShort();
      // The next bytes are the message's data, whatever they hold. One of 0x80
      // or more is clipped to 127: a file that writes 0xFF means the loudest
      // or the largest, and its low seven bits would turn a velocity of 0x80
      // into a note-off.
      TrackEvent e;
      e.tick = tick;
      e.message.status = status;
      e.message.data1 = std::min<std::uint8_t>(p_[pos_], 0x7F);
      e.message.data2 = count == 2 ? std::min<std::uint8_t>(p_[pos_ + 1], 0x7F) : 0;
      pos_ += count;
      if (!Keep(out, e)) return TooMany();
    } else if (status == 0xF0 || status == 0xF7) {
      std::uint32_t length = 0;
      if (MidiCheck c = VarLen(length); !c.ok()) return c;
      if (size_ - pos_ < length) return CutShort();
      // A complete F0 message goes to the synthesizer; F7 escapes and
      // split messages carry nothing a General MIDI synthesizer needs.
      if (status == 0xF0 && length > 0 && p_[pos_ + length - 1] == 0xF7) {
        TrackEvent e;
        e.tick = tick;
        e.message.status = 0xF0;
        e.message.sysexStart = static_cast<std::uint32_t>(sysex.size());
        e.message.sysexLength = length - 1;
        if (!Keep(out, e)) return TooMany();
        sysex.insert(sysex.end(), p_ + pos_, p_ + pos_ + length - 1);
      }
      pos_ += length;
    } else if (status == 0xFF) {
      if (pos_ >= size_) return CutShort();
      const std::uint8_t type = p_[pos_++];
      std::uint32_t length = 0;
      if (MidiCheck c = VarLen(length); !c.ok()) return c;
      if (size_ - pos_ < length) return CutShort();
      if (type == 0x51 && length == 3) {
        const std::uint32_t tempo =
            (std::uint32_t{p_[pos_]} << 16) | (std::uint32_t{p_[pos_ + 1]} << 8) | p_[pos_ + 2];
        if (tempo > 0 && !Keep(out, {tick, TrackEvent::Tempo, tempo, {}})) return TooMany();
      }
      pos_ += length;
      ended = type == 0x2F;  // end of track; anything after it is padding
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "status byte 0x%02X is not allowed in a file", status);
      return Bad(text);
    }
    return {};
  }

  // Keeps an event while the tune may hold more; checked before the vector grows.
  bool Keep(std::vector<TrackEvent>& out, const TrackEvent& e) {
    if (eventsLeft_ == 0) return false;
    --eventsLeft_;
    out.push_back(e);
    return true;
  }

  // A variable-length number: 7 bits a byte, at most 4 bytes.
  MidiCheck VarLen(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= size_) return CutShort();
      const std::uint8_t b = p_[pos_++];
      value = (value << 7) | (b & 0x7F);
      if (b < 0x80) return {};
    }
    return Bad("a number runs longer than four bytes");
  }

  MidiCheck CutShort() const {
    return Fault(MidiFault::Truncated,
                 "track " + std::to_string(number_) + " ends in the middle of an event");
  }
  MidiCheck Bad(const std::string& what) const {
    return Fault(MidiFault::Malformed, "in track " + std::to_string(number_) + ", " + what);
  }
  static MidiCheck TooMany() {
    return Fault(MidiFault::TooCostly,
                 "it holds more than " + std::to_string(kMaxTuneEvents) + " events");
  }

  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool endsWithFile_;
  int number_;
  std::size_t& eventsLeft_;
};

// Turns ticks into microseconds for tracks that play together. The header's
// division is either ticks per quarter note (tempo events apply) or, with its
// top bit set, SMPTE frames per second and ticks per frame (tempo is ignored).
class Clock {
 public:
  explicit Clock(std::uint16_t division) {
    if (division & 0x8000) {
      const int fps = 256 - (division >> 8);
      const int perFrame = division & 0xFF;
      smpteTickUs_ = 1e6 / ((fps == 29 ? 29.97 : fps) * perFrame);
    } else {
      ticksPerQuarter_ = division;
    }
  }

  // Ticks must come in order.
  double TimeUs(std::int64_t tick) const {
    if (ticksPerQuarter_ == 0) return static_cast<double>(tick) * smpteTickUs_;
    return baseUs_ + static_cast<double>(tick - baseTick_) * tempo_ / ticksPerQuarter_;
  }

  void SetTempo(std::int64_t tick, std::uint32_t tempo) {
    baseUs_ = TimeUs(tick);
    baseTick_ = tick;
    tempo_ = tempo;
  }

 private:
  int ticksPerQuarter_ = 0;
  double smpteTickUs_ = 0.0;
  double baseUs_ = 0.0;
  std::int64_t baseTick_ = 0;
  double tempo_ = kDefaultTempo;
};

// Merges the events of tracks that play together into playing order (ties
// keep track and file order) and times them from `offsetUs` on; appends their
// messages to `tune` and sets `endUs` to the time their latest track ends.
// False when an event comes later than kMaxLengthUs.
bool TimeGroup(std::vector<TrackEvent>& events, std::uint16_t division, double offsetUs,
               MidiTune& tune, double& endUs) {
  std::stable_sort(events.begin(), events.end(),
                   [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
  Clock clock(division);
  endUs = offsetUs;
  tune.messages.reserve(tune.messages.size() + events.size());
  for (const TrackEvent& e : events) {
    const double t = offsetUs + clock.TimeUs(e.tick);
    if (!(t <= kMaxLengthUs)) return false;
    switch (e.kind) {
      case TrackEvent::Tempo:
        clock.SetTempo(e.tick, e.tempo);
        break;
      case TrackEvent::End:
        endUs = std::max(endUs, t);
        break;
      case TrackEvent::Message:
        tune.messages.push_back(e.message);
        tune.messages.back().timeUs = std::llround(t);
        break;
    }
  }
  return true;
}

// Whether some second of playing sends more than kMaxMessagesPerSecond, the
// tune starting over as soon as it ends, but no sooner than kShortestLoopUs
// after its start. `messages` are in playing order.
bool TooDense(const std::vector<MidiMessage>& messages, std::int64_t lengthUs) {
  constexpr std::int64_t kSecondUs = 1000000;
  const std::size_t n = messages.size();
  const std::int64_t period = std::max(lengthUs, kShortestLoopUs);
  if (period < kSecondUs) {
    // Each message of a short tune comes at most this many times in a second.
    return n * static_cast<std::size_t>(kSecondUs / period + 1) > kMaxMessagesPerSecond;
  }
  // Any second lies within one round and the start of the next.
  auto at = [&](std::size_t j) {
    return j < n ? messages[j].timeUs : messages[j - n].timeUs + period;
  };
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (end < 2 * n && at(end) < messages[i].timeUs + kSecondUs) ++end;
    if (end - i > kMaxMessagesPerSecond) return true;
  }
  return false;
}

std::uint32_t Little32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         p[0];
}

// Narrows a RIFF file (`data`, `size`) to the Standard MIDI File it wraps, as
// an RMID file does: "RIFF", the form's size, "RMID", then chunks (an id, a
// little-endian size, the body padded to an even length), the MIDI file being
// the body of the "data" chunk. A size that runs past the end of the file ends
// at the end of the file. False, with the reason, when it wraps no MIDI file.
bool UnwrapRmid(const std::uint8_t*& data, std::size_t& size, std::string& why) {
  if (size < 12 || std::memcmp(data + 8, "RMID", 4) != 0) {
    why = "it is a RIFF file of another kind";
    return false;
  }
  const std::size_t end = std::min<std::size_t>(size, 8 + std::size_t{Little32(data + 4)});
  for (std::size_t pos = 12; pos + 8 <= end;) {
    const std::size_t length = std::min<std::size_t>(Little32(data + pos + 4), end - pos - 8);
    if (std::memcmp(data + pos, "data", 4) == 0) {
      data += pos + 8;
      size = length;
      return true;
    }
    pos += 8 + length + (length & 1);
  }
  why = "its RIFF form holds no MIDI data";
  return false;
}

// A Standard MIDI File, bare.
MidiCheck ReadSmf(const std::uint8_t* data, std::size_t size, MidiTune& tune) {
  if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
    return Fault(MidiFault::NotMidi, "it does not start with a MIDI header");
  }
  if (size < 14) return Fault(MidiFault::Truncated, "the file ends inside its header");
  const std::uint32_t headerLength = Big32(data + 4);
  if (headerLength < 6) return Fault(MidiFault::Malformed, "its header is too short");
  if (headerLength > size - 8) {
    return Fault(MidiFault::Truncated, "the file ends inside its header");
  }
  const std::uint16_t format = Big16(data + 8);
  const std::uint16_t trackCount = Big16(data + 10);
  const std::uint16_t division = Big16(data + 12);
  if (format > 2) {
    return Fault(MidiFault::Malformed, "it has the unknown format " + std::to_string(format));
  }
  if (trackCount == 0) return Fault(MidiFault::Malformed, "it has no tracks");
  if (format == 0 && trackCount != 1) {
    return Fault(MidiFault::Malformed, "a format 0 file must have exactly one track");
  }
  if (division & 0x8000) {
    const int fps = 256 - (division >> 8);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (division & 0xFF) == 0) {
      return Fault(MidiFault::Malformed, "its header has an invalid time division");
    }
  } else if (division == 0) {
    return Fault(MidiFault::Malformed, "its header gives zero ticks per quarter note");
  }

  // Formats 0 and 1: one group of tracks playing together; format 2: one group per track.
  std::vector<std::vector<TrackEvent>> groups(format == 2 ? trackCount : 1);
  MidiTune result;
  std::size_t pos = 8 + headerLength;
  std::size_t eventsLeft = kMaxTuneEvents;
  // A file that ends before the header's count of tracks plays the tracks it
  // holds, the last one up to its last complete event; it needs the header of
  // one track at least.
  for (int track = 1; track <= trackCount;) {
    if (size - pos < 8) {
      if (track > 1) break;
      return Fault(MidiFault::Truncated, "the file ends before track 1");
    }
    const bool isTrack = std::memcmp(data + pos, "MTrk", 4) == 0;
    const std::uint32_t length = Big32(data + pos + 4);
    pos += 8;
    const bool cut = length > size - pos;
    if (cut && !isTrack) {
      if (track > 1) break;
      return Fault(MidiFault::Truncated, "the file ends in the middle of a chunk");
    }
    const std::size_t body = cut ? size - pos : length;
    if (isTrack) {
      std::vector<TrackEvent>& group = groups[format == 2 ? track - 1 : 0];
      MidiCheck c = TrackReader(data + pos, body, cut, track, eventsLeft).Read(group, result.sysex);
      if (!c.ok()) return c;
      ++track;
    }
    pos += body;
  }

  double endUs = 0.0;
  for (std::vector<TrackEvent>& group : groups) {
    if (!TimeGroup(group, division, endUs, result, endUs)) {
      return Fault(MidiFault::Malformed, "it would play for more than a day");
    }
    std::vector<TrackEvent>().swap(group);  // its messages are in `result` now
  }
  result.lengthUs = std::llround(endUs);
  if (TooDense(result.messages, result.lengthUs)) {
    return Fault(MidiFault::TooCostly, "it sends more than " +
                                           std::to_string(kMaxMessagesPerSecond) +
                                           " messages in one second of playing");
  }
  tune = std::move(result);
  return {};
}

}  // namespace

MidiCheck ReadMidi(const std::uint8_t* data, std::size_t size, MidiTune& tune) {
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
    std::string why;
    if (!UnwrapRmid(data, size, why)) return Fault(MidiFault::NotMidi, why);
  }
  return ReadSmf(data, size, tune);
}

TuneFrames FramesOf(const MidiTune& tune, int rate) {
  TuneFrames out;
  out.lengthMs = (tune.lengthUs + 999) / 1000;
  out.endFrame = (out.lengthMs * rate + 999) / 1000;
  out.due.reserve(tune.messages.size());
  for (const MidiMessage& m : tune.messages)
    out.due.push_back((m.timeUs * rate + 500000) / 1000000);
  return out;
}

}  // namespace tk
