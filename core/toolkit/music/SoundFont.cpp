// The sound font's check, chunk headers only, and the font cut down to what a
// tune sounds.
#include "toolkit/music/SoundFont.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <map>
#include <vector>

#include "toolkit/base/Errors.h"
#include "toolkit/base/FileReader.h"

namespace tk {
namespace {

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutLe16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLe32(std::string& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

std::uint32_t Le16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}

// The preset tables in their order, with the size of one record.
constexpr struct {
  const char* id;
  std::uint32_t record;
} kTables[9] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};

// Where a SoundFont 2 file keeps its parts.
struct FontLayout {
  std::uint64_t info = 0, infoEnd = 0;  // the INFO list, its header included
  std::uint64_t sdta = 0, sdtaEnd = 0;  // the body of the sdta list
  std::uint64_t pdta = 0, pdtaEnd = 0;  // the body of the pdta list
  std::uint64_t table[9] = {};          // where the records of each preset table start
  std::uint32_t tableBytes[9] = {};
};

// Reads where a file of `size` bytes keeps the parts that FluidSynth needs
// before it reads a sample: the RIFF form, its INFO, sdta and pdta lists, and
// the preset tables, each with whole records and inside the file. Why it
// cannot be a SoundFont 2 file, in words for an error message; empty when it
// can.
std::string ReadLayout(const ReadAt& readAt, std::uint64_t size, FontLayout& layout) {
  unsigned char h[12];  // a chunk's id, its size and, for a list, its type
  auto read = [&](std::uint64_t pos, std::size_t n = sizeof h) { return readAt(pos, h, n); };
  if (size < 12 || !read(0) || std::memcmp(h, "RIFF", 4) != 0 ||
      std::memcmp(h + 8, "sfbk", 4) != 0) {
    return "not a SoundFont 2 file";
  }
  const std::uint64_t end = 8 + static_cast<std::uint64_t>(Le32(h + 4));
  if (end > size) return "the file is cut short";
  FontLayout l;
  for (std::uint64_t pos = 12; pos + 12 <= end;) {
    if (!read(pos)) return "the file cannot be read";
    const std::uint64_t next = pos + 8 + Le32(h + 4);
    if (next > end) return "the file is cut short";
    if (std::memcmp(h, "LIST", 4) == 0) {
      if (std::memcmp(h + 8, "INFO", 4) == 0) l.info = pos, l.infoEnd = next;
      if (std::memcmp(h + 8, "sdta", 4) == 0) l.sdta = pos + 12, l.sdtaEnd = next;
      if (std::memcmp(h + 8, "pdta", 4) == 0) l.pdta = pos + 12, l.pdtaEnd = next;
    }
    pos = next;
  }
  if (l.info == 0 || l.sdta == 0 || l.pdta == 0) return "a part of the file is missing";
  std::uint64_t pos = l.pdta;
  for (int i = 0; i < 9; ++i) {
    if (pos + 8 > l.pdtaEnd || !read(pos, 8)) return "the preset tables are cut short";
    const std::uint32_t bytes = Le32(h + 4);
    if (std::memcmp(h, kTables[i].id, 4) != 0 || bytes % kTables[i].record != 0 ||
        bytes < kTables[i].record || pos + 8 + bytes > l.pdtaEnd) {
      return std::string("the preset table ") + kTables[i].id + " is damaged";
    }
    l.table[i] = pos + 8;
    l.tableBytes[i] = bytes;
    pos += 8 + bytes;
  }
  layout = l;
  return {};
}

// One of the font's preset tables: its records as they stand in the file.
struct Table {
  const unsigned char* data = nullptr;
  std::size_t record = 0;
  std::size_t count = 0;  // with the closing record

  const unsigned char* At(std::size_t i) const { return data + i * record; }
  std::uint32_t Word(std::size_t i, std::size_t offset) const { return Le16(At(i) + offset); }
};

// Generators that name what a zone plays, and the keys it answers to.
constexpr std::uint32_t kInstrumentGen = 41;
constexpr std::uint32_t kSampleGen = 53;
constexpr std::uint32_t kKeyRangeGen = 43;

using Keys = std::bitset<128>;
// Sample points FluidSynth may read past a sample's end: the standard's padding.
constexpr std::uint32_t kSamplePadding = 46;

// Cuts the font's tables down, record by record, renumbering what they point
// at. Every index is checked against its table; false when one does not hold.
class Cut {
 public:
  Cut(const Table (&t)[9], std::uint32_t samplePoints) : t_(t), points_(samplePoints) {}

  // First, for every preset to keep with the keys played with it: notes the
  // keys each of its instruments is asked for. False when its zones do not hold.
  bool PlanPreset(std::size_t p, const Keys& keys) {
    return EachZone(0, p, 24, [&](std::uint32_t /*bag*/, std::uint32_t g0, std::uint32_t g1) {
      const Keys played = ZoneKeys(0, g0, g1) & keys;
      for (std::uint32_t g = g0; g < g1; ++g) {
        if (t_[3].Word(g, 0) != kInstrumentGen) continue;
        const std::uint32_t i = t_[3].Word(g, 2);
        if (i + 1 >= t_[4].count) return false;
        if (played.any()) needed_[i] |= played;
      }
      return true;
    });
  }
  // Then keeps the preset, with the zones that can sound those keys.
  bool KeepPreset(std::size_t p, const Keys& keys) {
    return KeepZones(0, p, 24, kInstrumentGen, keys,
                     [this](std::uint32_t oper, std::uint32_t& amount) {
                       return oper != kInstrumentGen || Instrument(amount, amount);
                     });
  }
  // The closing records, each pointing past the last kept one.
  void Close() {
    CloseTable(0, 24, 1, 2);
    CloseTable(4, 20, 5, 6);
    Append(8, t_[8].count - 1);
  }
  bool Samples(std::vector<SoundFontImage::Piece>& pieces, std::uint64_t smplAt) const {
    for (std::uint32_t s : samples_) {
      const unsigned char* h = t_[8].At(s);
      const std::uint32_t start = Le32(h + 20), end = Le32(h + 24);
      if (start > end || end > points_) return false;
      const std::uint32_t upTo = std::min(points_, end + kSamplePadding);
      pieces.push_back({smplAt + 2ull * start, 2ull * (upTo - start), {}});
    }
    return true;
  }

  std::string Chunks() const {
    static const char* const kIds[] = {"phdr", "pbag", "pmod", "pgen", "inst",
                                       "ibag", "imod", "igen", "shdr"};
    std::string out = "pdta";
    for (int i = 0; i < 9; ++i) {
      out += kIds[i];
      PutLe32(out, static_cast<std::uint32_t>(out_[i].size()));
      out += out_[i];
    }
    return out;
  }

 private:
  // Table numbers: 0-3 the presets' (phdr, pbag, pmod, pgen), 4-7 the
  // instruments' (inst, ibag, imod, igen), 8 the samples' (shdr).
  std::size_t Kept(int table) const { return out_[table].size() / t_[table].record; }
  void Append(int table, std::size_t i) { out_[table].append(Bytes(table, i), t_[table].record); }
  const char* Bytes(int table, std::size_t i) const {
    return reinterpret_cast<const char*>(t_[table].At(i));
  }

  // Calls `zone(bag, firstGen, endGen)` for each zone of header `h` of table
  // `head` (its bag index at `bagAt`) once its bag, generators and modulators
  // are found to lie in their tables; false when they do not, or when `zone`
  // returns false.
  template <typename Zone>
  bool EachZone(int head, std::size_t h, std::size_t bagAt, Zone zone) const {
    const Table& bags = t_[head + 1];
    const std::uint32_t firstBag = t_[head].Word(h, bagAt), endBag = t_[head].Word(h + 1, bagAt);
    if (firstBag > endBag || endBag >= bags.count) return false;
    for (std::uint32_t b = firstBag; b < endBag; ++b) {
      const std::uint32_t g0 = bags.Word(b, 0), g1 = bags.Word(b + 1, 0);
      const std::uint32_t m0 = bags.Word(b, 2), m1 = bags.Word(b + 1, 2);
      if (g0 > g1 || g1 >= t_[head + 3].count || m0 > m1 || m1 >= t_[head + 2].count) return false;
      if (!zone(b, g0, g1)) return false;
    }
    return true;
  }

  // The keys a zone with generators [g0, g1) of table `head` answers to: its
  // key range, or every key.
  Keys ZoneKeys(int head, std::uint32_t g0, std::uint32_t g1) const {
    Keys keys;
    for (std::uint32_t g = g0; g < g1; ++g) {
      if (t_[head + 3].Word(g, 0) != kKeyRangeGen) continue;
      const std::uint32_t range = t_[head + 3].Word(g, 2);
      for (std::uint32_t k = range & 0xFF; k <= (range >> 8) && k < 128; ++k) keys.set(k);
      return keys;
    }
    return keys.set();
  }

  // Keeps header `h` of table `head` (its bag index at `bagAt`) with the zones
  // that answer to one of `keys`, and its global zone (a first zone without
  // the generator `link` that names what a zone plays): their bags,
  // modulators and generators, `gen` renumbering what a generator points at.
  // A zone that is never played is left out, and with it what only it plays.
  template <typename Gen>
  bool KeepZones(int head, std::size_t h, std::size_t bagAt, std::uint32_t link, const Keys& keys,
                 Gen gen) {
    const Table& bags = t_[head + 1];
    const Table& gens = t_[head + 3];
    std::string header(Bytes(head, h), t_[head].record);
    header[bagAt] = static_cast<char>(Kept(head + 1) & 0xFF);
    header[bagAt + 1] = static_cast<char>((Kept(head + 1) >> 8) & 0xFF);
    const std::uint32_t firstBag = t_[head].Word(h, bagAt);
    const bool held =
        EachZone(head, h, bagAt, [&](std::uint32_t b, std::uint32_t g0, std::uint32_t g1) {
          bool global = b == firstBag;
          for (std::uint32_t g = g0; g < g1 && global; ++g) global = gens.Word(g, 0) != link;
          if (!global && (ZoneKeys(head, g0, g1) & keys).none()) return true;
          std::string bag;
          PutLe16(bag, static_cast<std::uint32_t>(Kept(head + 3)));
          PutLe16(bag, static_cast<std::uint32_t>(Kept(head + 2)));
          out_[head + 1] += bag;
          for (std::uint32_t m = bags.Word(b, 2); m < bags.Word(b + 1, 2); ++m) Append(head + 2, m);
          for (std::uint32_t g = g0; g < g1; ++g) {
            std::uint32_t amount = gens.Word(g, 2);
            if (!gen(gens.Word(g, 0), amount)) return false;
            std::string record;
            PutLe16(record, gens.Word(g, 0));
            PutLe16(record, amount);
            out_[head + 3] += record;
          }
          return true;
        });
    out_[head] += header;
    return held && Kept(head + 1) <= 0xFFFF && Kept(head + 2) <= 0xFFFF && Kept(head + 3) <= 0xFFFF;
  }

  // The instrument `i` of the whole font as it is numbered in the cut one,
  // kept the first time it is asked for.
  bool Instrument(std::uint32_t i, std::uint32_t& kept) {
    if (i + 1 >= t_[4].count) return false;
    if (auto it = instruments_.find(i); it != instruments_.end()) {
      kept = it->second;
      return true;
    }
    // Its number is taken before its zones are kept; kept whole or not at all.
    kept = static_cast<std::uint32_t>(instruments_.size());
    instruments_[i] = kept;
    return KeepZones(4, i, 20, kSampleGen, needed_[i],
                     [this](std::uint32_t oper, std::uint32_t& amount) {
                       return oper != kSampleGen || Sample(amount, amount);
                     });
  }

  // The same for sample `s`, and for the sample it is linked with.
  bool Sample(std::uint32_t s, std::uint32_t& kept) {
    if (s + 1 >= t_[8].count) return false;
    if (auto it = sampleNumbers_.find(s); it != sampleNumbers_.end()) {
      kept = it->second;
      return true;
    }
    const unsigned char* h = t_[8].At(s);
    const std::uint32_t type = Le16(h + 44);
    const std::uint32_t start = Le32(h + 20), end = Le32(h + 24);
    // Mono, right, left or linked: plain 16-bit points. ROM samples and
    // compressed ones the cut font cannot lay out.
    if ((type & ~0xFu) != 0 || start > end || end > points_) return false;
    kept = static_cast<std::uint32_t>(samples_.size());
    sampleNumbers_[s] = kept;
    samples_.push_back(s);
    // Its points go next in the cut font's smpl chunk (Samples), with the
    // padding after them; the header moves with them, loop points included.
    std::string header(reinterpret_cast<const char*>(h), t_[8].record);
    const std::uint32_t shift = static_cast<std::uint32_t>(at_) - start;  // modulo 2^32
    for (std::size_t field = 20; field < 36; field += 4) {
      std::string v;
      PutLe32(v, Le32(h + field) + shift);
      header.replace(field, 4, v);
    }
    at_ += std::min(points_, end + kSamplePadding) - start;
    std::uint32_t link = 0;
    if ((type & 0xE) != 0 && !Sample(Le16(h + 42), link)) return false;
    std::string l;
    PutLe16(l, link);
    header.replace(42, 2, l);
    sampleHeaders_[kept] = header;
    return at_ <= 0xFFFFFFFFu;
  }

 public:
  // The kept samples' headers in their new order, once every preset is in.
  void PutSamples() {
    for (std::size_t i = 0; i < samples_.size(); ++i) out_[8] += sampleHeaders_[i];
  }

 private:
  void CloseTable(int head, std::size_t bagAt, int bagTable, int modTable) {
    std::string last(Bytes(head, t_[head].count - 1), t_[head].record);
    last[bagAt] = static_cast<char>(Kept(bagTable) & 0xFF);
    last[bagAt + 1] = static_cast<char>((Kept(bagTable) >> 8) & 0xFF);
    out_[head] += last;
    std::string bag;
    PutLe16(bag, static_cast<std::uint32_t>(Kept(head + 3)));
    PutLe16(bag, static_cast<std::uint32_t>(Kept(modTable)));
    out_[bagTable] += bag;
    Append(modTable, t_[modTable].count - 1);
    Append(head + 3, t_[head + 3].count - 1);
  }

  const Table (&t_)[9];
  const std::uint32_t points_;
  std::string out_[9];
  std::map<std::uint32_t, Keys> needed_;  // the keys each instrument is asked for
  std::map<std::uint32_t, std::uint32_t> instruments_;
  std::map<std::uint32_t, std::uint32_t> sampleNumbers_;
  std::map<std::uint32_t, std::string> sampleHeaders_;
  std::vector<std::uint32_t> samples_;  // kept, in their new order
  std::uint64_t at_ = 0;                // where the next kept sample's points start
};

}  // namespace

std::string SoundFontFault(const ReadAt& readAt, std::uint64_t size) {
  FontLayout layout;
  return ReadLayout(readAt, size, layout);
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

TuneSounds SoundsOf(const std::vector<MidiMessage>& messages) {
  TuneSounds sounds;
  sounds.programs.set(0);
  std::uint8_t program[16] = {};
  for (const MidiMessage& m : messages) {
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
      case 0xC0:
        program[channel] = m.data1 & 0x7F;
        sounds.programs.set(program[channel]);
        break;
      case 0x90:
        if (m.data2 == 0) break;
        sounds.keys[program[channel]].set(m.data1 & 0x7F);
        // Where the font lacks a channel's preset, it plays program 0.
        sounds.keys[0].set(m.data1 & 0x7F);
        break;
    }
  }
  return sounds;
}

SoundFontImage InstrumentsOnly(const std::string& path, const TuneSounds& sounds) {
  RegularFile file(path);
  if (file.Error() != 0 || file.NotRegular()) return {path, {}};
  const ReadAt readAt = [&file](std::uint64_t pos, unsigned char* out, std::size_t n) {
    return file.ReadAt(pos, out, n) == n;
  };
  return {path, CutFont(readAt, file.Size(), sounds)};
}

std::vector<SoundFontImage::Piece> CutFont(const ReadAt& read, std::uint64_t size,
                                           const TuneSounds& sounds) {
  const std::vector<SoundFontImage::Piece> whole;
  FontLayout layout;
  if (!ReadLayout(read, size, layout).empty()) return whole;
  // The sample points: one smpl chunk, and no 24-bit sm24 beside it.
  std::uint64_t smpl = 0;
  std::uint32_t points = 0;
  unsigned char h[8];
  for (std::uint64_t pos = layout.sdta; pos + 8 <= layout.sdtaEnd;) {
    if (!read(pos, h, 8)) return whole;
    const std::uint32_t bytes = Le32(h + 4);
    if (pos + 8 + bytes > layout.sdtaEnd || std::memcmp(h, "sm24", 4) == 0) return whole;
    if (std::memcmp(h, "smpl", 4) == 0) smpl = pos + 8, points = bytes / 2;
    pos += 8 + bytes + (bytes & 1);
  }
  // The tables are small beside the samples: a few hundred kilobytes for a
  // General MIDI font.
  constexpr std::uint64_t kMaxTables = 16u << 20;
  if (smpl == 0 || layout.pdtaEnd - layout.pdta > kMaxTables) return whole;
  std::vector<unsigned char> tables(layout.pdtaEnd - layout.pdta);
  if (!read(layout.pdta, tables.data(), tables.size())) return whole;
  Table t[9];
  for (int i = 0; i < 9; ++i) {
    t[i] = {&tables[layout.table[i] - layout.pdta], kTables[i].record,
            layout.tableBytes[i] / kTables[i].record};
  }

  Cut cut(t, points);
  auto kept = [&](std::size_t p) {
    const std::uint32_t program = t[0].Word(p, 20);
    return program < 128 && sounds.programs.test(program);
  };
  const std::size_t presets = t[0].count - 1;
  for (std::size_t p = 0; p < presets; ++p) {
    if (kept(p) && !cut.PlanPreset(p, sounds.keys[t[0].Word(p, 20)])) return whole;
  }
  for (std::size_t p = 0; p < presets; ++p) {
    if (kept(p) && !cut.KeepPreset(p, sounds.keys[t[0].Word(p, 20)])) return whole;
  }
  cut.PutSamples();
  cut.Close();

  std::vector<SoundFontImage::Piece> pieces;
  std::vector<SoundFontImage::Piece> samples;
  if (!cut.Samples(samples, smpl)) return whole;
  std::uint64_t pointBytes = 0;
  for (const SoundFontImage::Piece& piece : samples) pointBytes += piece.length;
  const std::string pdtaBody = cut.Chunks();
  const std::uint64_t infoBytes = layout.infoEnd - layout.info;
  const std::uint64_t riffBody = 4 + infoBytes + 12 + 8 + pointBytes + 8 + pdtaBody.size();
  if (riffBody > 0xFFFFFFFFu) return whole;
  std::string head = "RIFF";
  PutLe32(head, static_cast<std::uint32_t>(riffBody));
  head += "sfbk";
  pieces.push_back({0, 0, head});
  pieces.push_back({layout.info, infoBytes, {}});
  std::string sdtaHead = "LIST";
  PutLe32(sdtaHead, static_cast<std::uint32_t>(4 + 8 + pointBytes));
  sdtaHead += "sdtasmpl";
  PutLe32(sdtaHead, static_cast<std::uint32_t>(pointBytes));
  pieces.push_back({0, 0, sdtaHead});
  for (SoundFontImage::Piece& piece : samples) pieces.push_back(std::move(piece));
  std::string pdtaHead = "LIST";
  PutLe32(pdtaHead, static_cast<std::uint32_t>(pdtaBody.size()));
  pieces.push_back({0, 0, pdtaHead + pdtaBody});
  return pieces;
}

}  // namespace tk
