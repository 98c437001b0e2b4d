// The window's pixels: written directly where the window has its own, drawn
// through a renderer where it does not.
#include "toolkit/platform/sdl/WindowPixels.h"

#include <SDL.h>

#include <string>

#include "toolkit/backend/DesktopScale.h"
#include "toolkit/base/Errors.h"

namespace tk {

Uint32 HighDensityFlag() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, "wayland") == 0 ? SDL_WINDOW_ALLOW_HIGHDPI : 0;
}

void WindowPixels::Attach(SDL_Window* window, int width, int height,
                          std::optional<Color> transparent, int scale) {
  Detach();
  window_ = window;
  width_ = width;
  height_ = height;
  scale_ = scale;
  transparent_ = transparent;
  if (SDL_GetWindowSurface(window_) != nullptr) return;
  const std::string surfaceError = SDL_GetError();
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  }
  if (!texture_) {
    const std::string why = SDL_GetError();
    Detach();
    throw Exception("Cannot draw the window on this display (" +
                    std::string(SDL_GetCurrentVideoDriver()) +
                    "): " + (why.empty() ? surfaceError : why));
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // alpha goes to the compositor
  // Whole blocks of screen pixels on a scaled output, as sharp as at scale 1.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  argb_.assign(static_cast<std::size_t>(width) * height, 0);
}

void WindowPixels::Detach() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (source_) SDL_FreeSurface(source_);
  if (converted_) SDL_FreeSurface(converted_);
  texture_ = nullptr;
  renderer_ = nullptr;
  source_ = nullptr;
  converted_ = nullptr;
  window_ = nullptr;
}

void WindowPixels::Show(const Surface& surface, const Rect& area) {
  if (!window_ || area.Empty()) return;
  if (renderer_) {
    ShowThroughRenderer(surface, area);
    return;
  }
  if (!Copy(surface, area)) return;
  SDL_Rect r{area.left * scale_, area.top * scale_, area.width * scale_, area.height * scale_};
  SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

void WindowPixels::Prepare(const Surface& surface) {
  if (renderer_) {
    Show(surface, surface.Bounds());
  } else {
    Copy(surface, surface.Bounds());
  }
}

void WindowPixels::Reveal(const Surface& surface) {
  if (renderer_) {
    Show(surface, surface.Bounds());
  } else if (window_) {
    SDL_UpdateWindowSurface(window_);
  }
}

// Copies `area` of the form's pixels into the window's own; false when the
// window has none.
bool WindowPixels::Copy(const Surface& surface, const Rect& area) {
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws) return false;
  // One wrapper over the form's pixels, made once: their address never changes.
  if (!source_ || source_->pixels != surface.Data()) {
    if (source_) SDL_FreeSurface(source_);
    source_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(surface.Data()),
                                                 surface.Width(), surface.Height(), 24,
                                                 surface.Pitch(), SDL_PIXELFORMAT_RGB24);
    if (!source_) return false;
  }
  if (scale_ != 1) return CopyScaled(ws, area);
  SDL_Rect r{area.left, area.top, area.width, area.height};
  SDL_Rect d = r;
  return SDL_BlitSurface(source_, &r, ws, &d) == 0;
}

// Copies `area` of the form's pixels into the window's own, `scale_` times
// larger: SDL converts them to the window's format, then each is repeated.
bool WindowPixels::CopyScaled(SDL_Surface* ws, const Rect& wanted) {
  if (!converted_ || converted_->format->format != ws->format->format) {
    if (converted_) SDL_FreeSurface(converted_);
    converted_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, ws->format->BitsPerPixel,
                                                ws->format->format);
    if (!converted_) return false;
  }
  // Only what both hold: the window may have been given another size.
  const Rect area =
      wanted.Intersect({0, 0, width_, height_}).Intersect({0, 0, ws->w / scale_, ws->h / scale_});
  if (area.Empty()) return true;
  SDL_Rect r{area.left, area.top, area.width, area.height};
  SDL_Rect d = r;
  if (SDL_BlitSurface(source_, &r, converted_, &d) != 0) return false;
  if (SDL_LockSurface(ws) != 0) return false;
  ScalePixels(static_cast<const std::uint8_t*>(converted_->pixels), converted_->pitch,
              static_cast<std::uint8_t*>(ws->pixels), ws->pitch, ws->format->BytesPerPixel, area,
              scale_);
  SDL_UnlockSurface(ws);
  return true;
}

void WindowPixels::ShowThroughRenderer(const Surface& surface, const Rect& wanted) {
  const Rect area = wanted.Intersect({0, 0, width_, height_});
  for (int y = area.top; y < area.Bottom(); ++y) {
    const std::uint8_t* p = surface.Data() + y * surface.Pitch() + area.left * 3;
    std::uint32_t* out = &argb_[static_cast<std::size_t>(y) * width_ + area.left];
    for (int x = 0; x < area.width; ++x, p += 3) {
      const bool hole = transparent_ && IsColour(p, *transparent_);
      out[x] = hole ? 0u : 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  }
  SDL_Rect r{area.left, area.top, area.width, area.height};
  SDL_UpdateTexture(texture_, &r, &argb_[static_cast<std::size_t>(area.top) * width_ + area.left],
                    width_ * 4);
  // The back buffer holds nothing after a present: the whole texture each time.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace tk
