// The sound font's check: chunk headers only.
#include "toolkit/music/SoundFont.h"

#include <cstring>

#include "toolkit/base/Errors.h"
#include "toolkit/base/FileReader.h"

namespace tk {
namespace {

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string SoundFontFault(const ReadAt& readAt, std::uint64_t size) {
  unsigned char h[12];  // a chunk's id, its size and, for a list, its type
  auto read = [&](std::uint64_t pos, std::size_t n = sizeof h) { return readAt(pos, h, n); };
  if (size < 12 || !read(0) || std::memcmp(h, "RIFF", 4) != 0 ||
      std::memcmp(h + 8, "sfbk", 4) != 0) {
    return "not a SoundFont 2 file";
  }
  const std::uint64_t end = 8 + static_cast<std::uint64_t>(Le32(h + 4));
  if (end > size) return "the file is cut short";
  std::uint64_t pdta = 0, pdtaEnd = 0;
  bool info = false, sdta = false;
  for (std::uint64_t pos = 12; pos + 12 <= end;) {
    if (!read(pos)) return "the file cannot be read";
    const std::uint64_t next = pos + 8 + Le32(h + 4);
    if (next > end) return "the file is cut short";
    if (std::memcmp(h, "LIST", 4) == 0) {
      if (std::memcmp(h + 8, "INFO", 4) == 0) info = true;
      if (std::memcmp(h + 8, "sdta", 4) == 0) sdta = true;
      if (std::memcmp(h + 8, "pdta", 4) == 0) {
        pdta = pos + 12;
        pdtaEnd = next;
      }
    }
    pos = next;
  }
  if (!info || !sdta || pdta == 0) return "a part of the file is missing";
  // The preset tables in their order, with the size of one record.
  static const struct {
    const char* id;
    std::uint32_t record;
  } kTables[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                 {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
  std::uint64_t pos = pdta;
  for (const auto& t : kTables) {
    if (pos + 8 > pdtaEnd || !read(pos, 8)) return "the preset tables are cut short";
    const std::uint32_t bytes = Le32(h + 4);
    if (std::memcmp(h, t.id, 4) != 0 || bytes % t.record != 0 || bytes < t.record ||
        pos + 8 + bytes > pdtaEnd) {
      return std::string("the preset table ") + t.id + " is damaged";
    }
    pos += 8 + bytes;
  }
  return {};
}

std::string CheckedSoundFont(const std::string& named, const std::string& fallback) {
  const std::string font = named.empty() ? fallback : named;
  if (font.empty()) {
    throw EMCIDeviceError("No General MIDI sound font is set up for FluidSynth");
  }
  // FluidSynth only says that it failed; the system knows why.
  RegularFile file(font);
  if (file.Error() != 0) {
    throw EMCIDeviceError("Cannot open the General MIDI sound font " + Quoted(font) + ". " +
                          std::strerror(file.Error()));
  }
  const ReadAt readAt = [&file](std::uint64_t pos, unsigned char* out, std::size_t n) {
    return file.ReadAt(pos, out, n) == n;
  };
  const std::string fault =
      file.NotRegular() ? "not a regular file" : SoundFontFault(readAt, file.Size());
  if (!fault.empty()) {
    throw EMCIDeviceError("Cannot load the General MIDI sound font " + Quoted(font) + ": " + fault);
  }
  return font;
}

}  // namespace tk
