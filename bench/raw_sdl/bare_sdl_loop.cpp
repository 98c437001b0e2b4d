// The floor for the games' CPU share: a bare SDL program, no toolkit and no
// music, that keeps a 720 x 510 borderless window and every 20 ms changes a
// 5 x 5 block (what a worm step changes) and shows it, on the same deadline
// loop the toolkit uses (SDL_WaitEventTimeout until the next grid point, the
// software window surface), with the audio stream of a game with music open
// and playing silence (SilentStream.h): a round's CPU against it is what the
// toolkit, the worm and the music's synthesis cost. A measuring tool only:
// the games reach SDL solely through core/toolkit/platform/.
//
//   bare_sdl_loop [seconds]      (default 30)
//
// Prints key=value lines like tickrate.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LoopProbe.h"
#include "SilentStream.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_loop: %s\n", SDL_GetError());
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || bench::OpenSilentStream() == 0) {
    std::fprintf(stderr, "bare_sdl_loop: no audio stream: %s\n", SDL_GetError());
    return 1;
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
    if ((bench::NowNs() - start.ns) / 1e9 >= seconds) break;
  }
  const bench::Mark end = bench::Mark::Take();
  SDL_DestroyWindow(window);
  SDL_Quit();

  std::printf("mode=bare_sdl\n");
  bench::PrintTicks("", ticks, start.ns, 20);
  bench::PrintCpu("", start, end);
  return 0;
}
