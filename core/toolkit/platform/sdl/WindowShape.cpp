// The game window's shape, from the form's see-through pixels.
#include "toolkit/platform/sdl/WindowShape.h"

#include <SDL.h>
#include <SDL_shape.h>

#include "toolkit/backend/DesktopScale.h"
#include "toolkit/base/StartTrace.h"
#include "toolkit/platform/sdl/WindowPixels.h"
#include "toolkit/platform/x11/X11Window.h"

namespace tk {
namespace {

// The window's shape as SDL takes it: one byte a screen pixel, 1 where the
// window is see-through. A quarter of the memory of a colour surface, which
// the window's start would otherwise have to touch.
SDL_Surface* CreateShapeSurface(int width, int height) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  if (!s) return nullptr;
  const SDL_Color colours[2] = {{0, 0, 0, 255}, {255, 0, 255, 255}};
  if (SDL_SetPaletteColors(s->format->palette, colours, 0, 2) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

}  // namespace

WindowShape::~WindowShape() {
  if (shape_) SDL_FreeSurface(shape_);
}

bool WindowShape::HasHoles(const Surface& surface, Color transparent) {
  const std::uint8_t* end = surface.Data() + surface.Height() * surface.Pitch();
  for (const std::uint8_t* p = surface.Data(); p != end; p += 3) {
    if (IsColour(p, transparent)) return true;
  }
  return false;
}

void WindowShape::Update(SDL_Window* window, const Surface& surface, Color transparent, int scale) {
  if (!shape_) shape_ = CreateShapeSurface(surface.Width() * scale, surface.Height() * scale);
  if (!shape_) return;
  StartTraceSpan span("shape");
  // At a larger scale the shape of the client pixels is made first, then
  // each of its pixels repeated.
  if (scale != 1 && clientShape_.empty()) {
    clientShape_.resize(static_cast<std::size_t>(surface.Width()) * surface.Height());
  }
  SDL_LockSurface(shape_);
  std::uint8_t* shape =
      scale == 1 ? static_cast<std::uint8_t*>(shape_->pixels) : clientShape_.data();
  const int pitch = scale == 1 ? shape_->pitch : surface.Width();
  const std::uint8_t* p = surface.Data();
  for (int y = 0; y < surface.Height(); ++y) {
    auto* row = shape + y * pitch;
    for (int x = 0; x < surface.Width(); ++x, p += 3) {
      row[x] = IsColour(p, transparent);
    }
  }
  if (scale != 1) {
    ScalePixels(shape, pitch, static_cast<std::uint8_t*>(shape_->pixels), shape_->pitch, 1,
                surface.Bounds(), scale);
  }
  SDL_UnlockSurface(shape_);
  SDL_WindowShapeMode mode{};
  mode.mode = ShapeModeColorKey;
  mode.parameters.colorKey = SDL_Color{255, 0, 255, 255};
  // SDL's first shape call puts the window back where it was created; a
  // window that is already on the screen, perhaps moved, stays where it is.
  const bool keepPlace = !hadShape_ && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
  int x = 0, y = 0;
  if (keepPlace) SDL_GetWindowPosition(window, &x, &y);
  SDL_SetWindowShape(window, shape_, &mode);
  if (sdlCutsBounds_ < 0) sdlCutsBounds_ = HasX11BoundingShape(window) ? 1 : 0;
  if (sdlCutsBounds_ == 1) {
    MatchInputShape(window);
  } else {
    // SDL has cut the input shape itself: that one stays.
    SetX11BoundingShape(window, static_cast<const std::uint8_t*>(shape_->pixels), shape_->pitch,
                        shape_->w, shape_->h);
  }
  if (keepPlace) SDL_SetWindowPosition(window, x, y);
  hadShape_ = true;
}

}  // namespace tk
