// Test fixtures: files written into a private working directory.
#include "common/Fixtures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace fixture {

// Gives tests a throwaway directory and fills it with generated input: BMP pictures, MIDI tunes
// and SoundFonts built byte by byte, so that no binary samples are needed. The builders return
// bytes, and WriteFile puts them under names relative to the current directory, so a test that
// calls WriteGameFiles should have entered its own directory first. Small byte-order helpers sit
// below the builders: little-endian for BMP and RIFF, big-endian for MIDI. Other helpers wait with
// a limit, measure memory, and compare a layout script with a form's controls.
TempDir::TempDir() {
  const std::string base = std::filesystem::temp_directory_path().string();
  // mkdtemp writes the final name over the six X's, so it needs a writable buffer that ends in a
  // zero byte.
  std::vector<char> tmpl(base.begin(), base.end());
  const std::string name = "/tolvar-test-XXXXXX";
  tmpl.insert(tmpl.end(), name.begin(), name.end());
  tmpl.push_back('\0');
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the owner's rights away from a file or folder.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // Each folder gets its rights back when it is visited, before the iterator steps into it;
  // otherwise an unreadable folder would hide its contents. With nofollow, a symbolic link does
  // not pass the change on to its target, which may lie outside this directory.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(
        entry.path(), std::filesystem::perms::owner_all,
        std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
  }
  // The error_code overload reports a failure instead of throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

WorkDir::WorkDir() {
  char cwd[4096];
  // When getcwd fails, previous_ stays empty and the destructor changes no directory.
  if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
  if (chdir(Path().c_str()) != 0) throw std::runtime_error("chdir failed");
}

WorkDir::~WorkDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
}

// A file that cannot be opened yields an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The highest resident size since the process started, so it never falls again when memory is
// freed. Linux gives ru_maxrss in kilobytes, hence the division.
double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Asks `done` before looking at the limit, so even a limit of zero asks once, and a condition met
// during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  constexpr std::chrono::milliseconds kPoll{2};
  const auto end = std::chrono::steady_clock::now() + limit;
  // The polls are counted as well as timed: 100 ms allows 50 sleeps of 2 ms, so the wait ends even
  // if the clock stands still.
  for (auto polls = limit / kPoll; !done(); --polls) {
    if (polls <= 0 || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Returns a reason why real-time waits mean nothing here, or an empty string when the library is
// not mapped into this process.
std::string FakedClock() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libfaketime") != std::string::npos) {
      return "the clock is faked (libfaketime is loaded), so real-time waits cannot be measured";
    }
  }
  return "";
}

double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number starts after the six characters of "VmRSS:"; atof skips the blanks before it and
    // stops at the unit. 20480 kB gives 20.0.
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

// Binary mode writes the bytes unchanged, and an existing file of that name is replaced.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

namespace {
// Appends the low 16 bits, low byte first; higher bits are dropped. Put32 builds on this order:
// 0x12345678 becomes 78 56 34 12.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
}  // namespace

namespace midi {

// MIDI files store their numbers with the high byte first, unlike BMP and RIFF.
std::string Be32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// One track event: the delta time as a variable-length number, then the given bytes as they are,
// valid or not. The number holds seven bits a byte, and the high bit says that another byte
// follows. The 32-bit buffer has room for four such bytes, so delta must stay below 2^28.
std::string Ev(std::uint32_t delta, std::initializer_list<int> bytes) {
  std::string out;
  std::uint32_t buffer = delta & 0x7F;
  while ((delta >>= 7) > 0) buffer = (buffer << 8) | 0x80 | (delta & 0x7F);
  // The buffer holds the first byte to write lowest. A delta of 200 makes it 0x4881, written as 81
  // 48; the clear high bit of 48 ends the loop.
  for (;; buffer >>= 8) {
    out += char(buffer & 0xFF);
    if (!(buffer & 0x80)) break;
  }
  for (int b : bytes) out += char(b);
  return out;
}

std::string EndOfTrack(std::uint32_t delta) {
  return Ev(delta, {0xFF, 0x2F, 0x00});
}

// The tempo takes three bytes, high byte first: 500000 microseconds a quarter note is 07 A1 20. A
// value of 2^24 or more does not fit.
std::string Tempo(std::uint32_t delta, std::uint32_t usPerQuarter) {
  return Ev(delta, {0xFF, 0x51, 0x03, int(usPerQuarter >> 16), int((usPerQuarter >> 8) & 0xFF),
                    int(usPerQuarter & 0xFF)});
}

// The length counts the body alone, not the eight bytes of id and length.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

// The header's track count comes from `tracks`, so a tune that needs a wrong count patches the
// finished bytes.
std::string Smf(int format, int division, const std::vector<std::string>& tracks) {
  std::string out = Chunk("MThd", {0, char(format), char(tracks.size() >> 8), char(tracks.size()),
                                   char(division >> 8), char(division)});
  for (const std::string& t : tracks) out += Chunk("MTrk", t);
  return out;
}

}  // namespace midi

std::vector<std::uint8_t> Bmp24(int w, int h, const std::function<tk::Color(int, int)>& colourAt) {
  // BMP rows are padded to a multiple of four bytes: 70 pixels take 210 bytes, so a row is 212.
  const int row = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  // Pixels start at byte 54, after a file header of 14 bytes and an info header of 40.
  Put32(v, 54 + row * h);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, w);
  Put32(v, h);
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, row * h);
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  // A positive height means that the bottom row is stored first. `colourAt` still gets y counted
  // from the top.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const tk::Color c = colourAt(x, y);
      v.push_back(c.b);
      v.push_back(c.g);
      v.push_back(c.r);
    }
    for (int p = w * 3; p < row; ++p) v.push_back(0);
  }
  return v;
}

// Overwrites bytes already there: `at + 1` must lie within the vector, as the index is not
// checked. Set32 needs `at + 3` likewise.
void Set16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  v[at] = x & 0xFF;
  v[at + 1] = (x >> 8) & 0xFF;
}
void Set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  Set16(v, at, x & 0xFFFF);
  Set16(v, at + 2, x >> 16);
}

using Bytes = std::vector<std::uint8_t>;

// A BMP with a 40-byte header, `bpp` bits a pixel, the given palette (BGRA
// quads) and raw rows (bottom-up unless height < 0).
Bytes MakeBmp(int w, int h, int bpp, const Bytes& palette, const Bytes& rows) {
  // Fields not set below stay zero, among them the compression, which means plain uncompressed
  // pixels.
  Bytes v(54, 0);
  v[0] = 'B';
  v[1] = 'M';
  // The palette lies between the headers and the pixels: two colours take 8 bytes and move the
  // pixels to byte 62.
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
  Set32(v, 2, offset + static_cast<std::uint32_t>(rows.size()));
  Set32(v, 10, offset);
  Set32(v, 14, 40);
  Set32(v, 18, static_cast<std::uint32_t>(w));
  // A height of -2 is stored as 0xFFFFFFFE, which a reader takes as signed again and so as rows
  // from the top down.
  Set32(v, 22, static_cast<std::uint32_t>(h));
  Set16(v, 26, 1);
  Set16(v, 28, static_cast<std::uint32_t>(bpp));
  Set32(v, 46, bpp <= 8 ? static_cast<std::uint32_t>(palette.size() / 4) : 0);
  v.insert(v.end(), palette.begin(), palette.end());
  v.insert(v.end(), rows.begin(), rows.end());
  return v;
}

// Every entry encodes the same 2 x 2 picture, red and green above green and red, so one
// expectation serves for all formats. The rows already contain their padding to four bytes, since
// MakeBmp adds none.
std::vector<BmpFormat> BmpFormats() {
  const Bytes pal = {0, 0, 255, 0, 0, 255, 0, 0};  // 0 = red, 1 = green (BGRA)
  return {
      {"1-bit", MakeBmp(2, 2, 1, pal, {0x80, 0, 0, 0, 0x40, 0, 0, 0})},
      {"4-bit", MakeBmp(2, 2, 4, pal, {0x10, 0, 0, 0, 0x01, 0, 0, 0})},
      {"8-bit", MakeBmp(2, 2, 8, pal, {1, 0, 0, 0, 0, 1, 0, 0})},
      {"24-bit", MakeBmp(2, 2, 24, {}, {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0})},
      {"24-bit top-down",
       MakeBmp(2, -2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0})},
      {"32-bit", MakeBmp(2, 2, 32, {}, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0})},
      {"16-bit 555", MakeBmp(2, 2, 16, {}, {0xE0, 0x03, 0x00, 0x7C, 0x00, 0x7C, 0xE0, 0x03})},
  };
}

std::vector<std::uint8_t> PlainBmp(int w, int h, tk::Color c) {
  return Bmp24(w, h, [c](int, int) { return c; });
}

// A white arena of 700 x 450 with a wall `border` pixels thick inside its edges: with 10, the
// columns 0 to 9 and 690 to 699 are wall.
std::vector<std::uint8_t> ArenaBmp(int border, tk::Color wall) {
  return Bmp24(700, 450, [=](int x, int y) {
    const bool edge = x < border || y < border || x >= 700 - border || y >= 450 - border;
    return edge ? wall : tk::clWhite;
  });
}

namespace {

std::string Le16(std::uint32_t v) {
  return {char(v), char(v >> 8)};
}

std::string Le32(std::uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Writes the true body size and no pad byte, so a caller with an odd body has to add one itself.
std::string RiffChunk(const std::string& id, const std::string& body) {
  return id + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace

// A SoundFont whose tables hold `records` zero-filled records each and whose sample data is empty.
// A `phdrBytes` of zero or more replaces the length of the phdr table, which allows one that is no
// multiple of its 38-byte record; a negative value keeps records * 38.
std::string SoundFontFile(int records, int phdrBytes) {
  std::string pdta = "pdta";
  const std::pair<const char*, int> tables[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10},
                                                {"pgen", 4},  {"inst", 22}, {"ibag", 4},
                                                {"imod", 10}, {"igen", 4},  {"shdr", 46}};
  for (const auto& [id, size] : tables) {
    const int bytes = phdrBytes >= 0 && id == std::string("phdr") ? phdrBytes : records * size;
    pdta += RiffChunk(id, std::string(static_cast<std::size_t>(bytes), '\0'));
  }
  return RiffChunk("RIFF", "sfbk" + RiffChunk("LIST", "INFO" + RiffChunk("ifil", Le32(2))) +
                               RiffChunk("LIST", "sdta" + RiffChunk("smpl", "")) +
                               RiffChunk("LIST", pdta));
}

// A small but complete SoundFont. Presets point to bags, bags to generators, and generators to
// instruments, which lead to samples the same way. Each record gives just the index where its part
// starts, and the next record's index ends it, so every table closes with a terminal record.
// Adding a generator shifts all later indices in the bag table.
std::string TinySoundFont() {
  auto name = [](const char* n) {
    std::string out(n);
    // Names fill a fixed field of 20 bytes, padded with zeros.
    out.resize(20, '\0');
    return out;
  };
  auto gen = [&](int oper, int amount) { return Le16(oper) + Le16(amount); };
  // A key range packs its lowest key in the low byte and its highest in the high byte. Generator
  // 43 has to come first in its bag.
  auto keys = [&](int lo, int hi) { return gen(43, lo | (hi << 8)); };
  auto bag = [&](int genIndex) { return Le16(genIndex) + Le16(0); };
  // Presets: piano (0:0) with a global zone, organ (0:5), drums (128:0).
  const std::string phdr = name("Piano") + Le16(0) + Le16(0) + Le16(0) + std::string(12, '\0') +
                           name("Organ") + Le16(5) + Le16(0) + Le16(2) + std::string(12, '\0') +
                           name("Drums") + Le16(0) + Le16(128) + Le16(3) + std::string(12, '\0') +
                           name("EOP") + Le16(0) + Le16(0) + Le16(5) + std::string(12, '\0');
  // Generator 41 names the instrument and ends its bag. The first bag has none, which makes it the
  // preset's global zone.
  const std::string pgen = gen(17, 100) +               // bag 0: global, a pan
                           keys(0, 127) + gen(41, 0) +  // bag 1: instrument 0
                           gen(41, 1) +                 // bag 2: instrument 1
                           keys(35, 40) + gen(41, 1) +  // bag 3
                           keys(41, 50) + gen(41, 0) +  // bag 4
                           gen(0, 0);
  // Indices into pgen: bag 1 starts at generator 1 and ends before 3, thus holding a key range and
  // an instrument. The last entry, 8, points at the terminal generator.
  const std::string pbag = bag(0) + bag(1) + bag(3) + bag(4) + bag(6) + bag(8);
  // Instruments: 0 splits the keyboard between samples 0 and 1; 1 has a
  // global zone and plays the linked pair 2 (left) and 3 (right).
  const std::string inst = name("Split") + Le16(0) + name("Pair") + Le16(2) + name("EOI") + Le16(5);
  // Generator 53 names the sample and closes a bag, as 41 does for presets. The lone generator 48
  // forms the global zone of "Pair".
  const std::string igen = keys(0, 59) + gen(53, 0) + keys(60, 127) + gen(53, 1) + gen(48, 10) +
                           gen(53, 2) + gen(53, 3) + gen(0, 0);
  const std::string ibag = bag(0) + bag(2) + bag(4) + bag(5) + bag(6) + bag(7);
  // Samples of 100 points each, with the standard's 46 points after each.
  std::string shdr, smpl;
  // Type 1 is mono, 4 left and 2 right; samples 2 and 3 link to each other as the stereo pair.
  const int types[] = {1, 1, 4, 2}, links[] = {0, 0, 3, 2};
  for (int i = 0; i < 4; ++i) {
    // 146 is 100 points and the 46 zeros after them: sample 2 starts at 292, ends at 392 and loops
    // from 302 to 382.
    const int start = i * 146;
    shdr += name(("Sample" + std::to_string(i)).c_str()) + Le32(start) + Le32(start + 100) +
            Le32(start + 10) + Le32(start + 90) + Le32(22050) + std::string{60, 0} +
            Le16(links[i]) + Le16(types[i]);
    for (int p = 0; p < 146; ++p) smpl += Le16(p < 100 ? ((p * 997 + i * 131) % 4000) : 0);
  }
  shdr += name("EOS") + std::string(26, '\0');
  // One all-zero record serves as the terminal record of both modulator tables; the bags all refer
  // to modulator 0, so no zone has any.
  const std::string zeroMod(10, '\0');
  const std::string pdta =
      "pdta" + RiffChunk("phdr", phdr) + RiffChunk("pbag", pbag) + RiffChunk("pmod", zeroMod) +
      RiffChunk("pgen", pgen) + RiffChunk("inst", inst) + RiffChunk("ibag", ibag) +
      RiffChunk("imod", zeroMod) + RiffChunk("igen", igen) + RiffChunk("shdr", shdr);
  return RiffChunk(
      "RIFF", "sfbk" + RiffChunk("LIST", "INFO" + RiffChunk("ifil", Le16(2) + Le16(1))) +
                  RiffChunk("LIST", "sdta" + RiffChunk("smpl", smpl)) + RiffChunk("LIST", pdta));
}

std::vector<std::uint8_t> ShortTune(double seconds) {
  // 480 ticks a quarter note at 120 bpm: 960 ticks a second.
  std::string track = midi::Tempo(0, 500000) + midi::Ev(0, {0xC0, 0});
  const int notes = 4;
  // Two seconds give 480 ticks for each of the four notes. The fraction is cut off, so a very
  // short tune ends slightly early, and `seconds` must not be negative.
  const std::uint32_t length = static_cast<std::uint32_t>(seconds * 960 / notes);
  for (int i = 0; i < notes; ++i) {
    track += midi::Ev(0, {0x90, 60 + 2 * i, 90});
    track += midi::Ev(length, {0x80, 60 + 2 * i, 0});
  }
  track += midi::EndOfTrack();
  const std::string file = midi::Smf(1, 480, {track});
  return {file.begin(), file.end()};
}

// Pairs of a name and a file's bytes, each file irregular or unusual in the way its name says. All
// contain the notes 60, 64 and 67 in that order, so what is heard can be compared across them.
std::vector<std::pair<std::string, std::string>> TolerantTunes() {
  using namespace midi;
  const std::string piano = Ev(0, {0xC0, 0});
  // Each key for a quarter note, one after another.
  auto notes = [](std::initializer_list<int> keys) {
    std::string out;
    for (int key : keys) out += Ev(0, {0x90, key, 100}) + Ev(96, {0x80, key, 0});
    return out;
  };
  const std::string tune = Smf(0, 96, {piano + notes({60, 64, 67}) + EndOfTrack()});
  // A RIFF chunk with its pad byte.
  auto padded = [](const std::string& id, const std::string& body) {
    // The size field leaves the pad byte out: a body of 5 bytes is stored with size 5 but takes 6.
    return RiffChunk(id, body) + std::string(body.size() % 2, '\0');
  };
  const std::string rmidBody = padded("DISP", Le32(1) + std::string("Tune", 5)) +
                               padded("data", tune) +
                               padded("LIST", "INFO" + padded("INAM", std::string("Tune", 5)));

  std::string fewerTracks =
      Smf(1, 96, {Tempo(0, 500000) + EndOfTrack(), piano + notes({60, 64, 67}) + EndOfTrack()});
  // Byte 11 is the low byte of the count: 8 bytes of id and length and 2 of format come before the
  // count's two bytes. Two tracks follow.
  fewerTracks[11] = 4;  // the header's count of tracks
  // Its last note-on has a key but no velocity. The chunk is put together by hand below, because
  // Chunk would state the true length instead of 200 bytes too many.
  const std::string cutTrack = piano + notes({60, 64, 67}) + Ev(96, {0x90, 72});
  // In the running-status tune, events such as {60, 0} carry no status byte: they rely on the 0x90
  // sent before the meta or sysex event, and velocity 0 turns the note off.
  return {
      {"data-bytes-over-127",
       Smf(0, 96,
           {piano + Ev(0, {0xB0, 7, 0xFF}) + Ev(0, {0x90, 60, 0x80}) + Ev(96, {0x80, 60, 0}) +
            Ev(0, {0x90, 64, 0xCC}) + Ev(96, {0x80, 64, 0}) + Ev(0, {0x90, 67, 0x90}) +
            Ev(96, {0x80, 67, 0}) + EndOfTrack()})},
      {"running-status-after-meta-and-sysex",
       Smf(0, 96,
           {piano + Ev(0, {0x90, 60, 100}) + Ev(96, {0xFF, 0x01, 4, 'n', 'o', 't', 'e'}) +
            Ev(0, {60, 0}) + Ev(0, {64, 100}) + Ev(96, {0xF0, 3, 0x7D, 0x01, 0xF7}) +
            Ev(0, {64, 0}) + Ev(0, {67, 100}) + Ev(96, {0xF7, 1, 0x7D}) + Ev(0, {67, 0}) +
            EndOfTrack()})},
      {"no-end-of-track", Smf(0, 96, {piano + notes({60, 64, 67})})},
      // The last event loses its velocity.
      {"track-past-end-of-file", Smf(0, 96, {}).replace(11, 1, "\1") + "MTrk" +
                                     Be32(static_cast<std::uint32_t>(cutTrack.size() + 200)) +
                                     cutTrack},
      {"fewer-tracks-than-header", fewerTracks},
      {"bytes-after-last-track", tune + std::string(13, '\0') + "\x90\x3C\x64 and more"},
      {"rmid", "RIFF" + Le32(static_cast<std::uint32_t>(4 + rmidBody.size())) + "RMID" + rmidBody},
      {"rmid-sizes-past-end", "RIFF" + Le32(static_cast<std::uint32_t>(tune.size() + 1000)) +
                                  "RMID" + "data" +
                                  Le32(static_cast<std::uint32_t>(tune.size() + 900)) + tune},
      // The second track twice as fast.
      {"format-2", Smf(2, 96,
                       {piano + notes({60}) + EndOfTrack(),
                        Tempo(0, 250000) + notes({64, 67}) + EndOfTrack()})},
  };
}

void WriteGameFiles() {
  WriteFile("Start.bmp", PlainBmp(70, 45, kStartColour));
  for (int i = 1; i <= 8; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%02d.bmp", i);
    // The levels differ only in the 10 x 10 marker in the top left corner, by which a test can
    // tell which one was loaded.
    WriteFile(name, Bmp24(700, 450, [i](int x, int y) {
                return x < 10 && y < 10 ? LevelMarker(i) : tk::clWhite;
              }));
  }
  WriteFile("Level1.bmp", ArenaBmp());
  WriteFile("Cerveny.bmp", PlainBmp(70, 45, kRedWinsColour));
  WriteFile("Modry.bmp", PlainBmp(70, 45, kBlueWinsColour));
  WriteFile("Remiza.bmp", PlainBmp(70, 45, kDrawColour));
  WriteFile("Music.mid", ShortTune());
}

// Reads the script as plain NAME=value lines without running it. Anything else but blank lines and
// lines starting with # throws with its line number, and a repeated name keeps its last value.
std::map<std::string, std::string> RealWindowLayout(const std::string& sourceDir) {
  const std::string path = sourceDir + "/tests/real/layout.sh";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  static const std::regex assignment(R"re(([A-Z][A-Z0-9_]*)=("([^"]*)"|[^ "#]*))re");
  std::map<std::string, std::string> layout;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    if (!std::regex_match(line, m, assignment)) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": not NAME=value: " + line);
    }
    // Group 3 is the text inside quotes. Testing whether it matched, not whether it is empty,
    // makes NAME="" an empty value instead of two quote characters.
    layout[m[1]] = m[3].matched ? m[3].str() : m[2].str();
  }
  return layout;
}

std::optional<tk::Rect> LayoutRect(const std::string& text) {
  std::istringstream in(text);
  tk::Rect r;
  std::string rest;
  // Exactly four numbers are accepted; a fifth word makes the last read succeed and the text is
  // refused.
  if (!(in >> r.left >> r.top >> r.width >> r.height) || (in >> rest)) return std::nullopt;
  return r;
}

// Checks both ways, controls without a matching line and lines without a control, and returns one
// message for each difference; an empty result means agreement.
std::vector<std::string> LayoutDifferences(const std::map<std::string, std::string>& layout,
                                           const std::string& prefix,
                                           const std::map<std::string, LayoutControl>& controls) {
  auto show = [](const tk::Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width) +
           " " + std::to_string(r.height);
  };
  std::vector<std::string> out;
  std::vector<std::pair<int, std::string>> row;  // left edge, name
  for (const auto& [name, control] : controls) {
    if (control.inRow) row.emplace_back(control.bounds.left, name);
    const auto line = layout.find(prefix + name);
    if (line == layout.end()) {
      out.push_back(prefix + name + " is missing; the form has \"" + show(control.bounds) + "\"");
    } else if (!(LayoutRect(line->second) == control.bounds)) {
      out.push_back(prefix + name + " is \"" + line->second + "\"; the form has \"" +
                    show(control.bounds) + "\"");
    }
  }
  for (const auto& [name, value] : layout) {
    if (name.rfind(prefix, 0) != 0 || name == prefix + "ROW") continue;
    if (controls.count(name.substr(prefix.size())) == 0) out.push_back(name + " names no control");
  }
  // Sorts by left edge, and by name where two edges are equal, so the expected order is the row as
  // seen from left to right.
  std::sort(row.begin(), row.end());
  std::string order;
  for (const auto& [left, name] : row) order += (order.empty() ? "" : " ") + name;
  const auto line = layout.find(prefix + "ROW");
  // The missing case has no quotes, so it differs from the quoted order even when the form's row
  // is empty.
  const std::string given = line == layout.end() ? "nothing" : "\"" + line->second + "\"";
  if (given != "\"" + order + "\"") {
    out.push_back(prefix + "ROW is " + given + "; the form's row is \"" + order + "\"");
  }
  return out;
}

}  // namespace fixture
