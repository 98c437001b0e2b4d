// The floor for the games' start-up time: a bare SDL program, no toolkit, no
// fonts, no pictures and no music, that does what any such game must before
// its window appears: starts SDL, creates a hidden borderless shaped 720 x 510
// window drawn in software, sets its shape, opens an audio stream (22050 Hz
// float stereo, playing silence) and shows the window with its pixels drawn.
// Then it waits for Esc, a quit request or SIGTERM. A measuring tool only: the
// games reach SDL solely through core/toolkit/.
//
//   startup_floor          the window is named "startup_floor"
#include <SDL.h>
#include <SDL_shape.h>

#include <cstdio>

#include "SilentStream.h"

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    return 1;
  }
  constexpr int kW = 720, kH = 510;
  SDL_Window* window = SDL_CreateShapedWindow("startup_floor", 152, 112, kW, kH,
                                              SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!window) {
    std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    return 1;
  }
  // A shape with one see-through band, as a game's banner would make.
  SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(shape, nullptr, 0xFF000000u);
  SDL_Rect band{8, 96, 705, 136};
  SDL_FillRect(shape, &band, 0xFFFF00FFu);
  SDL_WindowShapeMode mode{};
  mode.mode = ShapeModeColorKey;
  mode.parameters.colorKey = SDL_Color{255, 0, 255, 255};
  SDL_SetWindowShape(window, shape, &mode);
  SDL_SetWindowPosition(window, 152, 112);

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    return 1;
  }
  const SDL_AudioDeviceID audio = bench::OpenSilentStream();
  if (audio == 0) {
    std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    return 1;
  }

  SDL_Surface* ws = SDL_GetWindowSurface(window);
  if (ws) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 166, 202, 240));
  SDL_ShowWindow(window);
  SDL_UpdateWindowSurface(window);

  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) break;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_UpdateWindowSurface(window);
    }
  }
  SDL_CloseAudioDevice(audio);
  SDL_FreeSurface(shape);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
