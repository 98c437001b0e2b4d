// Text through SDL_ttf, with font files chosen by fontconfig. Opened fonts are
// kept for the life of the program; a game uses a handful.
#include "toolkit/platform/text/SystemText.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "toolkit/base/StartTrace.h"

namespace tk {
namespace {

// Names the games ask for, and what to try when the machine lacks them.
std::string FontPattern(const Font& font) {
  std::string families = font.name;
  if (font.name == "MS Sans Serif") families += ",Arial,Liberation Sans,DejaVu Sans";
  if (font.name == "Arial Black") families += ",Arial,Liberation Sans,DejaVu Sans";
  families += ",sans-serif";
  return families + (font.bold || font.name == "Arial Black" ? ":bold" : "");
}

std::string MatchNow(const std::string& pattern) {
  StartTraceSpan span("fontconfig");
  if (!FcInit()) return {};
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string file;
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

// Font files by pattern: a game asks for few patterns, at several sizes.
struct Matches {
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::shared_future<void> prepared;  // PrepareFonts' work, when it was started

  static Matches& Get() {
    static Matches m;
    return m;
  }
  std::string Find(const std::string& pattern) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = files.find(pattern);
      if (it != files.end()) return it->second;
    }
    std::string file = MatchNow(pattern);
    std::lock_guard<std::mutex> lock(mutex);
    return files.emplace(pattern, std::move(file)).first->second;
  }
};

std::string MatchFile(const std::string& pattern) {
  Matches& m = Matches::Get();
  std::shared_future<void> prepared;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    prepared = m.prepared;
  }
  // Two threads reading fontconfig's set-up would each do the work once.
  if (prepared.valid()) prepared.wait();
  return m.Find(pattern);
}

struct FontDeleter {
  void operator()(TTF_Font* f) const {
    if (f) TTF_CloseFont(f);
  }
};

class FontCache {
 public:
  static FontCache& Get() {
    static FontCache cache;
    return cache;
  }

  // The font, or with `stroke` > 0 its outline of that width in pixels.
  TTF_Font* Open(const Font& font, int stroke = 0) {
    if (!ready_) return nullptr;
    const auto key = std::make_tuple(font.name, font.height, font.bold, stroke);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    TTF_Font* f = nullptr;
    const std::string file = MatchFile(FontPattern(font));
    StartTraceSpan span("ttf_open");
    if (!file.empty()) f = TTF_OpenFont(file.c_str(), font.height);
    if (f && font.bold && !(TTF_GetFontStyle(f) & TTF_STYLE_BOLD)) {
      // The file is already the bold face when fontconfig found one.
      if (file.find("Bold") == std::string::npos && file.find("bold") == std::string::npos) {
        TTF_SetFontStyle(f, TTF_STYLE_BOLD);
      }
    }
    if (f && stroke > 0) TTF_SetFontOutline(f, stroke);
    fonts_.emplace(key, std::unique_ptr<TTF_Font, FontDeleter>(f));
    return f;
  }

 private:
  FontCache() {
    StartTraceSpan span("ttf_init");
    ready_ = TTF_WasInit() || TTF_Init() == 0;
  }
  ~FontCache() {
    fonts_.clear();
    if (ready_) TTF_Quit();
  }

  bool ready_ = false;
  std::map<std::tuple<std::string, int, bool, int>, std::unique_ptr<TTF_Font, FontDeleter>> fonts_;
};

}  // namespace

void PrepareSystemText() {
  Matches& m = Matches::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (m.prepared.valid()) return;
  m.prepared = std::async(std::launch::async, [&m] {
                 for (bool bold : {false, true}) {
                   m.Find(FontPattern(Font{"MS Sans Serif", 11, bold, clWindowText}));
                 }
               }).share();
}

namespace {

// Copies a rendered caption with its top left corner at (left, top), only
// inside `area`: a solid rendering in the exact font colour, a blended one
// mixed into what lies beneath.
void Blit(Surface& surface, SDL_Surface* rendered, int left, int top, Rect area, Color colour,
          TextQuality quality) {
  area = area.Intersect({left, top, rendered->w, rendered->h});
  if (area.Empty() || SDL_LockSurface(rendered) != 0) return;
  for (int y = area.top; y < area.Bottom(); ++y) {
    const auto* row =
        static_cast<const std::uint8_t*>(rendered->pixels) + (y - top) * rendered->pitch;
    for (int x = area.left; x < area.Right(); ++x) {
      if (quality == TextQuality::Exact) {
        // Palette index 0 is the background of a solid rendering.
        if (row[x - left] != 0) surface.WritePixel(x, y, colour);
      } else {
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x - left];
        std::uint8_t r, g, b, a;
        SDL_GetRGBA(px, rendered->format, &r, &g, &b, &a);
        if (a == 0) continue;
        const Color under = *surface.ReadPixel(x, y);
        auto mix = [a](std::uint8_t over, std::uint8_t base) {
          return static_cast<std::uint8_t>((over * a + base * (255 - a) + 127) / 255);
        };
        surface.WritePixel(x, y, {mix(r, under.r), mix(g, under.g), mix(b, under.b)});
      }
    }
  }
  SDL_UnlockSurface(rendered);
}

SDL_Surface* Render(TTF_Font* f, const std::string& text, SDL_Color fg, TextQuality quality) {
  StartTraceSpan span("ttf_render");
  return quality == TextQuality::Exact ? TTF_RenderUTF8_Solid(f, text.c_str(), fg)
                                       : TTF_RenderUTF8_Blended(f, text.c_str(), fg);
}

int TextWidth(const Font& font, const std::string& text) {
  TTF_Font* f = FontCache::Get().Open(font);
  int w = 0;
  if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, nullptr) != 0) return 0;
  return w;
}

void DrawTextCentred(Surface& surface, const Font& font, const std::string& text, const Rect& box,
                     const Rect& clip, TextQuality quality, int offsetX, int offsetY) {
  if (text.empty()) return;
  TTF_Font* f = FontCache::Get().Open(font);
  if (!f) return;
  const SDL_Color fg{font.color.r, font.color.g, font.color.b, 255};
  SDL_Surface* rendered = Render(f, text, fg, quality);
  if (!rendered) return;
  // Arial Black is a heavier cut than any bold sans found here: a stroke of
  // the same colour around each glyph gives the letters that weight.
  const int stroke = font.name == "Arial Black" ? std::max(1, font.height / 32) : 0;
  TTF_Font* outline = stroke ? FontCache::Get().Open(font, stroke) : nullptr;
  SDL_Surface* thick = outline ? Render(outline, text, fg, quality) : nullptr;
  const int w = thick ? thick->w : rendered->w;
  const int h = thick ? thick->h : rendered->h;
  const int left = box.left + (box.width - w) / 2 + offsetX;
  const int top = box.top + (box.height - h) / 2 + offsetY;
  const Rect area = box.Intersect(clip).Intersect(surface.Bounds());
  if (thick) {
    Blit(surface, thick, left, top, area, font.color, quality);
    Blit(surface, rendered, left + stroke, top + stroke, area, font.color, quality);
    SDL_FreeSurface(thick);
  } else {
    Blit(surface, rendered, left, top, area, font.color, quality);
  }
  SDL_FreeSurface(rendered);
}

class FontconfigText : public TextRenderer {
 public:
  void DrawCentred(Surface& surface, const Font& font, const std::string& text, const Rect& box,
                   const Rect& clip, TextQuality quality, int offsetX, int offsetY) override {
    DrawTextCentred(surface, font, text, box, clip, quality, offsetX, offsetY);
  }
  int Width(const Font& font, const std::string& text) override { return TextWidth(font, text); }
};

}  // namespace

TextRenderer& SystemText() {
  static FontconfigText text;
  return text;
}

}  // namespace tk
