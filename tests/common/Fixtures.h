// Shared fixtures of the tests and the benchmarks: temporary folders, small
// pictures and tunes written on the spot, a game form on the headless backend,
// and a few measuring helpers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/forms/Application.h"
#include "toolkit/headless/HeadlessBackend.h"
#include "toolkit/image/Graphics.h"

namespace fixture {

// A fresh temporary folder, removed with everything in it when it goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A fresh temporary folder that is the working directory while it lives.
class WorkDir : public TempDir {
 public:
  WorkDir();
  ~WorkDir();

 private:
  std::string previous_;
};

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& name, const std::string& text);
// The whole file; empty when it cannot be read.
std::vector<std::uint8_t> ReadAll(const std::string& path);

// Waits until `done` holds, for at most `limit` of real time; whether it came
// to hold. For tests beside the threads of the music device. A clock that
// stands still (a faked one) cannot stretch the wait: it also ends after as
// many polls of 2 ms as `limit` holds.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Why this process's clocks cannot be trusted to measure a wait, or "" when
// they can: libfaketime (reprotest's time variation, faketime(1)) shifts or
// stops them, and a timed wait of the C++ library then waits for the shift.
std::string FakedClock();

// The process's peak resident memory so far, in MB.
double PeakRssMb();
// The process's resident memory now (VmRSS), in MB; 0 when it cannot be read.
double RssMb();

// An uncompressed 24-bit BMP of w x h pixels coloured by `colourAt(x, y)`.
std::vector<std::uint8_t> Bmp24(int w, int h, const std::function<tk::Color(int, int)>& colourAt);
// A picture of one colour.
std::vector<std::uint8_t> PlainBmp(int w, int h, tk::Color c);
// A 700 x 450 arena: white inside, a `border`-pixel frame of `wall` colour.
std::vector<std::uint8_t> ArenaBmp(int border = 0, tk::Color wall = tk::Color{0, 128, 0});

// Overwrites a little-endian 16- or 32-bit field at byte `at`, as file headers hold them.
void Set16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x);
void Set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x);

// A BMP with a 40-byte header, `bpp` bits a pixel, the given palette (BGRA
// quads) and raw rows (bottom-up unless height < 0).
std::vector<std::uint8_t> MakeBmp(int w, int h, int bpp, const std::vector<std::uint8_t>& palette,
                                  const std::vector<std::uint8_t>& rows);

// Every BMP layout the decoder reads, each a 2 x 2 picture: red, green on the
// top row; green, red below.
struct BmpFormat {
  const char* name;
  std::vector<std::uint8_t> file;
};
std::vector<BmpFormat> BmpFormats();

// Standard MIDI Files built byte by byte, held in strings.
namespace midi {
// A number as four bytes, most significant first.
std::string Be32(std::uint32_t v);
// One event: a delta time in ticks (a variable-length number), then its bytes.
std::string Ev(std::uint32_t delta, std::initializer_list<int> bytes);
std::string EndOfTrack(std::uint32_t delta = 0);
// A tempo change to `usPerQuarter` microseconds a quarter note.
std::string Tempo(std::uint32_t delta, std::uint32_t usPerQuarter);
// A chunk: its four-letter id, its length, its body.
std::string Chunk(const std::string& id, const std::string& body);
// A whole file: the header chunk, then one MTrk chunk for each track's events.
std::string Smf(int format, int division, const std::vector<std::string>& tracks);
}  // namespace midi

// A SoundFont 2 file with every part in place and each preset table holding
// `records` zeroed records; `phdrBytes` overrides the size of the first table.
// It passes the checks the music device makes at open; FluidSynth refuses it.
std::string SoundFontFile(int records = 2, int phdrBytes = -1);
// A small SoundFont 2 file that FluidSynth loads: a piano (bank 0, program 0)
// with a global zone and instrument 0 ("Split": keys 0-59 on sample 0, 60-127
// on sample 1) for every key; an organ (0:5) on instrument 1 ("Pair": a global
// zone, then the linked samples 2, left, and 3, right); drums (128:0) with
// keys 35-40 on instrument 1 and 41-50 on instrument 0. Each sample has 100
// points with 46 more after it.
std::string TinySoundFont();

// A short Standard MIDI File (type 1): four piano notes lasting `seconds` in all.
std::vector<std::uint8_t> ShortTune(double seconds = 2.0);

// Tunes that players play although their files break the format, each named
// after the one way it does: a piano at 96 ticks a quarter note of 0.5 s,
// holding one note after another from its start to its end, each note-on at
// velocity 100 unless its fault is in the velocity.
std::vector<std::pair<std::string, std::string>> TolerantTunes();

// Writes every file a game reads: Start.bmp, Level01-08.bmp, Level1.bmp, the
// three result pictures (each a distinct plain colour) and Music.mid. The
// level pictures are white with a 10 x 10 marker of LevelMarker(n) at their
// top left corner (client pixels 10-19), so a test can tell which is shown.
inline tk::Color LevelMarker(int n) {
  return tk::Color{static_cast<std::uint8_t>(20 * n), 100, 0};
}
void WriteGameFiles();

// The layout file of the real-window tests, tests/real/layout.sh below
// `sourceDir`: its NAME=value lines, with the quotes taken off. Throws when a
// line is anything else, so that the file stays plain values.
std::map<std::string, std::string> RealWindowLayout(const std::string& sourceDir);
// A rectangle as the layout file writes it, "LEFT TOP WIDTH HEIGHT".
std::optional<tk::Rect> LayoutRect(const std::string& text);

// One control of a game as its part of the layout file must give it: the
// form's rectangle, and whether it stands in the bottom row.
struct LayoutControl {
  tk::Rect bounds;
  bool inRow;
};
// Where a game's part of the layout file (the names starting with `prefix`)
// and its form disagree, one line each; empty when they agree. Every control
// must have its line and every line its control; the line prefix + "ROW"
// names the row's controls from left to right.
std::vector<std::string> LayoutDifferences(const std::map<std::string, std::string>& layout,
                                           const std::string& prefix,
                                           const std::map<std::string, LayoutControl>& controls);

// Colours the result pictures are written in.
constexpr tk::Color kStartColour{10, 20, 30};
constexpr tk::Color kRedWinsColour{200, 50, 50};
constexpr tk::Color kBlueWinsColour{50, 50, 200};
constexpr tk::Color kDrawColour{90, 90, 90};

// A game's form on the headless backend, created as the program creates it.
template <typename F>
struct Game {
  tk::HeadlessBackend* backend;
  std::unique_ptr<tk::Application> app;
  F* form;

  explicit Game(tk::Screen screen = {1024, 768}, const std::string& title = "tolvar")
      : Game(std::make_unique<tk::HeadlessBackend>(), screen, title) {}
  // On a headless backend of the test's own, one with a threaded audio output say.
  explicit Game(std::unique_ptr<tk::HeadlessBackend> b, tk::Screen screen = {1024, 768},
                const std::string& title = "tolvar") {
    backend = b.get();
    backend->SetScreen(screen);
    app = std::make_unique<tk::Application>(std::move(b), title);
    form = &app->CreateForm<F>();
  }
  F& operator*() { return *form; }
  F* operator->() { return form; }

  void Key(int vk) {
    app->KeyDown(vk);
    app->KeyUp(vk);
  }
  void Click(const tk::Control& c) {
    const tk::Rect r = c.Bounds();
    app->MouseDown(r.left + r.width / 2, r.top + r.height / 2);
    app->MouseUp(r.left + r.width / 2, r.top + r.height / 2);
  }
  void Advance(std::int64_t ms) { app->Advance(ms); }
  // Advances in steps of one movement tick, each after the audio output has
  // played that long, as a real run goes.
  void AdvanceWithSound(std::int64_t ms) {
    for (; ms > 0; ms -= 20) {
      backend->RenderAudioMs(20);
      app->Advance(20);
    }
  }
  // Another window takes the keyboard: the event goes through the event loop,
  // which ends when no event is left.
  void LoseFocus() {
    tk::Event e;
    e.kind = tk::EventKind::FocusLost;
    backend->Push(e);
    try {
      app->Run();
    } catch (const tk::ProgramEnded&) {
    }
  }
  tk::Color Pixel(int x, int y) const { return *form->Canvas().ReadPixel(x, y); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : backend->Messages()) out.push_back(m.text);
    return out;
  }
};

}  // namespace fixture

// Lets gtest print colours.
namespace tk {
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
}  // namespace tk
