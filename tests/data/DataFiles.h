// Small, independent readers for the files in data/: 24-bit BMP pictures and
// Standard MIDI Files. They check what the games rely on and nothing more.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Fixtures.h"

namespace datafiles {

inline std::string DataPath(const std::string& name) {
  return std::string(TOLVAR_SOURCE_DIR) + "/data/" + name;
}

using fixture::ReadAll;

inline std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

inline std::uint32_t Be(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
  return v;
}

// A picture as the header describes it, with its pixels as RGB rows from the top.
struct Picture {
  std::uint32_t fileSize = 0, dataOffset = 0, headerSize = 0, compression = 0;
  std::int32_t width = 0, height = 0;
  int planes = 0, bitsPerPixel = 0;
  std::vector<std::uint8_t> rgb;

  bool IsColour(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return p[0] == r && p[1] == g && p[2] == b;
  }
  bool IsWhite(int x, int y) const { return IsColour(x, y, 255, 255, 255); }
};

// Reads a bottom-up, uncompressed 24-bit BMP; nothing for anything else.
inline std::optional<Picture> ReadBmp(const std::string& path) {
  const std::vector<std::uint8_t> b = ReadAll(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  Picture p;
  p.fileSize = Le(b, 2, 4);
  p.dataOffset = Le(b, 10, 4);
  p.headerSize = Le(b, 14, 4);
  p.width = static_cast<std::int32_t>(Le(b, 18, 4));
  p.height = static_cast<std::int32_t>(Le(b, 22, 4));
  p.planes = static_cast<int>(Le(b, 26, 2));
  p.bitsPerPixel = static_cast<int>(Le(b, 28, 2));
  p.compression = Le(b, 30, 4);
  if (p.bitsPerPixel != 24 || p.compression != 0 || p.width <= 0 || p.height <= 0)
    return std::nullopt;
  const std::size_t row = (static_cast<std::size_t>(p.width) * 3 + 3) & ~std::size_t{3};
  if (p.dataOffset + row * p.height > b.size()) return std::nullopt;
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* src = &b[p.dataOffset + row * (p.height - 1 - y)];
    for (int x = 0; x < p.width; ++x) {
      std::uint8_t* dst = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
      dst[0] = src[3 * x + 2];
      dst[1] = src[3 * x + 1];
      dst[2] = src[3 * x];
    }
  }
  return p;
}

// What a Standard MIDI File holds, as far as the checks need it.
struct MidiNote {
  int channel, key, velocity;
  std::uint32_t on, off;  // ticks
};

struct Midi {
  int format = -1, trackCount = 0, ticksPerQuarter = 0;
  std::vector<std::uint32_t> trackEnds;                 // the tick of each end-of-track
  std::map<std::uint32_t, std::uint32_t> tempos;        // tick -> microseconds per quarter
  std::map<std::uint32_t, std::pair<int, int>> meters;  // tick -> beats, beat unit
  std::map<int, std::uint32_t> firstProgram;  // channel -> tick of its first program change
  std::vector<MidiNote> notes;
  int unmatchedOffs = 0;  // note-offs with no sounding note
  int unmatchedOns = 0;   // notes still sounding at the end of their track
  bool eventsAfterEnd = false;

  // Seconds from the start to `tick`, by the tempo map (120 a minute until the first tempo).
  double Seconds(std::uint32_t tick) const {
    double seconds = 0;
    std::uint32_t at = 0, micros = 500000;
    for (const auto& [t, m] : tempos) {
      if (t >= tick) break;
      seconds += double(t - at) * micros / ticksPerQuarter / 1e6;
      at = t;
      micros = m;
    }
    return seconds + double(tick - at) * micros / ticksPerQuarter / 1e6;
  }
};

// Parses a whole file; nothing when its structure is broken.
inline std::optional<Midi> ReadMidi(const std::string& path) {
  const std::vector<std::uint8_t> b = ReadAll(path);
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd" || Be(b, 4, 4) != 6)
    return std::nullopt;
  Midi m;
  m.format = static_cast<int>(Be(b, 8, 2));
  m.trackCount = static_cast<int>(Be(b, 10, 2));
  m.ticksPerQuarter = static_cast<int>(Be(b, 12, 2));
  if (m.ticksPerQuarter <= 0 || m.ticksPerQuarter >= 0x8000) return std::nullopt;
  std::size_t at = 14;
  for (int t = 0; t < m.trackCount; ++t) {
    if (at + 8 > b.size() || std::string(b.begin() + at, b.begin() + at + 4) != "MTrk")
      return std::nullopt;
    const std::size_t end = at + 8 + Be(b, at + 4, 4);
    if (end > b.size()) return std::nullopt;
    at += 8;
    std::uint32_t tick = 0;
    int status = 0;
    bool ended = false;
    std::map<std::pair<int, int>, std::vector<std::size_t>> sounding;  // (channel, key) -> notes
    auto varLen = [&](std::uint32_t& v) {
      v = 0;
      for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const std::uint8_t c = b[at++];
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
      }
      return false;
    };
    while (at < end) {
      std::uint32_t delta = 0;
      if (!varLen(delta)) return std::nullopt;
      tick += delta;
      if (ended) m.eventsAfterEnd = true;
      if (at >= end) return std::nullopt;
      if (b[at] & 0x80) status = b[at++];
      if (status == 0xFF) {
        if (at >= end) return std::nullopt;
        const int type = b[at++];
        std::uint32_t len = 0;
        if (!varLen(len) || at + len > end) return std::nullopt;
        if (type == 0x51 && len == 3) m.tempos[tick] = Be(b, at, 3);
        if (type == 0x58 && len >= 2) m.meters[tick] = {b[at], 1 << b[at + 1]};
        if (type == 0x2F) {
          ended = true;
          m.trackEnds.push_back(tick);
        }
        at += len;
        status = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        std::uint32_t len = 0;
        if (!varLen(len) || at + len > end) return std::nullopt;
        at += len;
        status = 0;
      } else if (status >= 0x80) {
        const int kind = status & 0xF0, channel = status & 0x0F;
        const int size = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (at + size > end) return std::nullopt;
        const int d1 = b[at], d2 = size == 2 ? b[at + 1] : 0;
        at += size;
        if (kind == 0xC0 && !m.firstProgram.count(channel)) m.firstProgram[channel] = tick;
        if (kind == 0x90 && d2 > 0) {
          sounding[{channel, d1}].push_back(m.notes.size());
          m.notes.push_back({channel, d1, d2, tick, tick});
        } else if (kind == 0x80 || kind == 0x90) {
          auto& open = sounding[{channel, d1}];
          if (open.empty()) {
            ++m.unmatchedOffs;
          } else {
            m.notes[open.front()].off = tick;
            open.erase(open.begin());
          }
        }
      } else {
        return std::nullopt;  // data byte without a running status
      }
    }
    if (!ended) return std::nullopt;
    for (const auto& entry : sounding) m.unmatchedOns += static_cast<int>(entry.second.size());
    at = end;
  }
  return m;
}

}  // namespace datafiles
