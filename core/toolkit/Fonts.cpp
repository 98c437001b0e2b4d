// Text through SDL_ttf, with font files chosen by fontconfig. Opened fonts are
// kept for the life of the program; a game uses a handful.
#include "toolkit/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <tuple>

namespace tk {
namespace {

// Names the games ask for, and what to try when the machine lacks them.
std::string FontPattern(const Font& font) {
  std::string families = font.name;
  if (font.name == "MS Sans Serif") families += ",Arial,Liberation Sans,DejaVu Sans";
  if (font.name == "Arial Black") families += ",Arial,Liberation Sans,DejaVu Sans";
  families += ",sans-serif";
  // Arial Black asks for bold even when the font does not, so that a substitute is heavy too. It
  // gives "Arial Black,Arial,Liberation Sans,DejaVu Sans,sans-serif:bold".
  return families + (font.bold || font.name == "Arial Black" ? ":bold" : "");
}

// Returns an empty string when fontconfig cannot start, the pattern does not parse or nothing
// matches; FontCache::Open then has no file to open.
std::string MatchFile(const std::string& pattern) {
  if (!FcInit()) return {};
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return {};
  // FcFontMatch expects both substitutions to have been applied to the pattern first.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // The path belongs to match, so it is copied before match is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

struct FontDeleter {
  void operator()(TTF_Font* f) const {
    if (f) TTF_CloseFont(f);
  }
};

// Owns the opened fonts, one for each name, height and bold flag. Colour is not in the key because
// it is given only at rendering, so captions that differ in colour alone share a font. Callers
// must not close what Open returns.
class FontCache {
 public:
  static FontCache& Get() {
    static FontCache cache;
    return cache;
  }

  TTF_Font* Open(const Font& font) {
    if (!ready_) return nullptr;
    const auto key = std::make_tuple(font.name, font.height, font.bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    TTF_Font* f = nullptr;
    const std::string file = FontFileFor(font);
    if (!file.empty()) f = TTF_OpenFont(file.c_str(), font.height);
    if (f && font.bold && !(TTF_GetFontStyle(f) & TTF_STYLE_BOLD)) {
      // The file is already the bold face when fontconfig found one.
      if (file.find("Bold") == std::string::npos && file.find("bold") == std::string::npos) {
        TTF_SetFontStyle(f, TTF_STYLE_BOLD);
      }
    }
    // A failed opening is stored as null too, so the search for a missing font is made once and
    // not at every repaint.
    fonts_.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(f));
    return f;
  }

 private:
  FontCache() { ready_ = TTF_WasInit() || TTF_Init() == 0; }
  ~FontCache() {
    // Fonts must be closed while SDL_ttf is still running, so the map is emptied before TTF_Quit.
    fonts_.clear();
    if (ready_) TTF_Quit();
  }

  bool ready_ = false;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<TTF_Font, FontDeleter>> fonts_;
};

}  // namespace

std::string FontFileFor(const Font& font) {
  return MatchFile(FontPattern(font));
}

// Renders the whole text into a temporary SDL surface, then copies the visible part pixel by
// pixel. The early returns come before that surface exists; past them, control always reaches the
// call that frees it.
void DrawTextCentred(Surface& surface, const Font& font, const std::string& text, const Rect& box,
                     const Rect& clip, TextQuality quality, int offsetX, int offsetY) {
  if (text.empty()) return;
  TTF_Font* f = FontCache::Get().Open(font);
  if (!f) return;
  const SDL_Color fg{font.color.r, font.color.g, font.color.b, 255};
  SDL_Surface* rendered = quality == TextQuality::Exact
                              ? TTF_RenderUTF8_Solid(f, text.c_str(), fg)
                              : TTF_RenderUTF8_Blended(f, text.c_str(), fg);
  if (!rendered) return;
  // For a box at left 12 and 46 wide, a 30 pixel text starts at 12 + 8 = 20. A 60 pixel text
  // starts at 12 - 7 = 5 and is cut on both sides by the intersection with the box.
  const int left = box.left + (box.width - rendered->w) / 2 + offsetX;
  const int top = box.top + (box.height - rendered->h) / 2 + offsetY;
  // Clipping to the surface also keeps the pixel reads and writes below within its bounds.
  const Rect area =
      Rect{left, top, rendered->w, rendered->h}.Intersect(box).Intersect(clip).Intersect(
          surface.Bounds());
  if (!area.Empty() && SDL_LockSurface(rendered) == 0) {
    for (int y = area.top; y < area.Bottom(); ++y) {
      // Rows are found by pitch because they may be padded beyond the text's width.
      const auto* row =
          static_cast<const std::uint8_t*>(rendered->pixels) + (y - top) * rendered->pitch;
      for (int x = area.left; x < area.Right(); ++x) {
        if (quality == TextQuality::Exact) {
          // Palette index 0 is the background of a solid rendering.
          if (row[x - left] != 0) surface.WritePixel(x, y, font.color);
        } else {
          // A blended rendering has 32 bits a pixel, with the glyph's coverage in alpha; a solid
          // one has a single byte.
          const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x - left];
          std::uint8_t r, g, b, a;
          SDL_GetRGBA(px, rendered->format, &r, &g, &b, &a);
          if (a == 0) continue;
          const Color under = *surface.ReadPixel(x, y);
          auto mix = [a](std::uint8_t over, std::uint8_t base) {
            // Adding 127 rounds to the nearest value. Black at alpha 128 over 200 gives (0 + 25400
            // + 127) / 255 = 100, where plain division would give 99. Alpha 255 yields the font
            // colour exactly.
            return static_cast<std::uint8_t>((over * a + base * (255 - a) + 127) / 255);
          };
          surface.WritePixel(x, y, {mix(r, under.r), mix(g, under.g), mix(b, under.b)});
        }
      }
    }
    SDL_UnlockSurface(rendered);
  }
  SDL_FreeSurface(rendered);
}

}  // namespace tk
