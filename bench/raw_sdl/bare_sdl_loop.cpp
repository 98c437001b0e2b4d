// The floor for the games' CPU share: a bare SDL program, no toolkit and no
// music, that keeps a 720 x 510 borderless window and every 20 ms changes a
// 5 x 5 block (what a worm step changes) and shows it, on the same deadline
// loop the toolkit uses (SDL_WaitEventTimeout until the next grid point, the
// software window surface). A measuring tool only: the games reach SDL solely
// through core/toolkit/platform/.
//
//   bare_sdl_loop [seconds] [--audio] [--window=START:LENGTH ...] [--rss-at=SECONDS]
//
// Prints key=value lines like tickrate. With --audio an SDL audio stream is
// open as the games open theirs (22050 Hz, float stereo, 1024 frames a
// callback) and its callback writes silence: the floor for a game with music.
// Each --window prints the CPU share over LENGTH seconds from START seconds
// after the loop began, as cpu_w<i>_pct. --rss-at prints the resident memory
// that many seconds after the loop began, as rss_at_mb: the floor for a
// game's memory in a round.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LoopProbe.h"
#include "SilentStream.h"
#include "common/Fixtures.h"

namespace {

struct Window {
  double start = 0, length = 0;
  bench::Mark a, b;
  bool begun = false, done = false;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30.0;
  bool audio = false;
  std::vector<Window> windows;
  double rssAt = -1, rssMb = -1;
  for (int i = 1; i < argc; ++i) {
    Window w;
    if (std::strcmp(argv[i], "--audio") == 0) {
      audio = true;
    } else if (std::strncmp(argv[i], "--rss-at=", 9) == 0) {
      rssAt = std::atof(argv[i] + 9);
    } else if (std::sscanf(argv[i], "--window=%lf:%lf", &w.start, &w.length) == 2) {
      windows.push_back(w);
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | (audio ? SDL_INIT_AUDIO : 0)) != 0) {
    std::fprintf(stderr, "bare_sdl_loop: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioDeviceID dev = 0;
  if (audio) {
    dev = raw_sdl::OpenSilentStream();
    if (dev == 0) {
      std::fprintf(stderr, "bare_sdl_loop: %s\n", SDL_GetError());
      return 1;
    }
  }
  SDL_Window* window = SDL_CreateWindow("bare_sdl_loop", 100, 100, 720, 510, SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "bare_sdl_loop: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
  SDL_UpdateWindowSurface(window);

  // Half a second for the window to come up, as in tickrate.
  SDL_Delay(500);
  std::vector<std::int64_t> ticks;
  ticks.reserve(static_cast<std::size_t>(seconds * 50) + 100);
  const bench::Mark start = bench::Mark::Take();
  const std::uint64_t t0 = SDL_GetTicks64();
  std::uint64_t deadline = t0 + 20;
  int x = 10, y = 10;
  for (;;) {
    SDL_Event e;
    const std::int64_t wait =
        static_cast<std::int64_t>(deadline) - static_cast<std::int64_t>(SDL_GetTicks64());
    const int got =
        wait <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(wait));
    if (got && e.type == SDL_QUIT) break;
    if (SDL_GetTicks64() < deadline) continue;
    deadline += 20;
    ticks.push_back(bench::NowNs());
    SDL_Rect r{x, y, 5, 5};
    SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, 255, 0, 0));
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
    x += 1;
    if (x > 700) {
      x = 10;
      y = y > 490 ? 10 : y + 6;
    }
    const double elapsed = (bench::NowNs() - start.ns) / 1e9;
    if (rssAt >= 0 && rssMb < 0 && elapsed >= rssAt) rssMb = fixture::RssMb();
    for (Window& w : windows) {
      if (!w.begun && elapsed >= w.start) {
        w.a = bench::Mark::Take();
        w.begun = true;
      } else if (w.begun && !w.done && elapsed >= w.start + w.length) {
        w.b = bench::Mark::Take();
        w.done = true;
      }
    }
    if (elapsed >= seconds) break;
  }
  const bench::Mark end = bench::Mark::Take();
  if (dev != 0) SDL_CloseAudioDevice(dev);
  SDL_DestroyWindow(window);
  SDL_Quit();

  std::printf("mode=%s\n", audio ? "bare_sdl_audio" : "bare_sdl");
  bench::PrintTicks("", ticks, start.ns, 20);
  bench::PrintCpu("", start, end);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Window& w = windows[i];
    if (w.done) {
      std::printf("cpu_w%zu_pct=%.3f\n", i + 1, bench::CpuPct(w.a, w.b));
    }
  }
  if (rssMb >= 0) std::printf("rss_at_mb=%.1f\n", rssMb);
  std::printf("peak_rss_mb=%.1f\n", fixture::PeakRssMb());
  return 0;
}
