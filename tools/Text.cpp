// Font lookup and text rendering for the generator.
#include "Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <stdexcept>

namespace {

// The one file each face must come from. Another file would draw other shapes
// and break the byte-for-byte reproduction of data/.
struct FaceFile {
  Face face;
  const char* pattern;
  // Only the base name is compared, so the directory may differ between machines.
  const char* file;
};
// Each Face needs an entry here, as Open looks its path up with at(), which throws for a missing
// one.
constexpr FaceFile kFaces[] = {
    {Face::SansBold, "DejaVu Sans:style=Bold", "DejaVuSans-Bold.ttf"},
    {Face::Sans, "DejaVu Sans:style=Book", "DejaVuSans.ttf"},
    {Face::SerifBold, "DejaVu Serif:style=Bold", "DejaVuSerif-Bold.ttf"},
};

// fontconfig may offer a substitute when the wanted font is not installed, so a successful match
// proves nothing until its file name has been compared.
std::string FindFont(const FaceFile& want) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(want.pattern));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    // The string belongs to `match`, so it must be copied before the pattern is destroyed.
    path = reinterpret_cast<const char*>(file);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  // Without a match the path is empty: npos + 1 wraps to 0, the name is empty too, and the check
  // below throws.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name != want.file) {
    throw std::runtime_error(std::string("font \"") + want.pattern + "\" resolves to \"" + path +
                             "\", expected " + want.file + " (install fonts-dejavu-core)");
  }
  return path;
}

}  // namespace

// All faces are looked up here, so a wrong or missing font fails before anything is drawn.
TextRenderer::TextRenderer() {
  if (!FcInit()) throw std::runtime_error("fontconfig cannot start");
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  for (const FaceFile& f : kFaces) files_[f.face] = FindFont(f);
}

TextRenderer::~TextRenderer() {
  // The fonts have to be closed while SDL_ttf is still running, so TTF_Quit comes last.
  for (auto& entry : fonts_) TTF_CloseFont(entry.second);
  TTF_Quit();
}

// Opens each combination once and keeps the font in fonts_, which owns it until the destructor.
// The outline is part of the key because it is a setting of the font itself, so plain and outlined
// text cannot share one.
TTF_Font* TextRenderer::Open(Face face, int pixels, int outline) {
  const auto key = std::make_tuple(face, pixels, outline);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  // SDL_ttf sizes are points at 72 dpi, so points are pixels per em.
  TTF_Font* font = TTF_OpenFont(files_.at(face).c_str(), pixels);
  if (!font) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
  TTF_SetFontOutline(font, outline);
  fonts_[key] = font;
  return font;
}

Mask TextRenderer::Render(Face face, int pixels, const std::string& utf8, int outline) {
  TTF_Font* font = Open(face, pixels, outline);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  // This fixed format puts alpha in the top eight bits of each pixel, where the loop below reads
  // it. The text was drawn in opaque white, so alpha is the coverage.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
  Mask mask;
  mask.width = argb->w;
  mask.height = argb->h;
  mask.alpha.resize(static_cast<std::size_t>(mask.width) * mask.height);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // Rows are `pitch` bytes apart, which can be more than four bytes per pixel of width, so the
    // row start is computed in bytes before the cast.
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x)
      mask.alpha[static_cast<std::size_t>(y) * mask.width + x] =
          static_cast<std::uint8_t>(row[x] >> 24);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return mask;
}

// Paints shadow, outline and body in that order, each over the one before. Outlined masks are
// larger on every side, so they are moved up and left by the outline to stay in line with the
// body: with x = 100, outline 5 and shadow 6, the shadow starts at 101, the outline at 95 and the
// body at 100.
int DrawText(Canvas& canvas, TextRenderer& text, const std::string& utf8, int x, int y,
             const TextStyle& style) {
  const Mask body = text.Render(style.face, style.size, utf8);
  if (style.shadow > 0) {
    const int grow = style.outline;
    // With an outline the shadow is cast by the widened letters, otherwise by the body itself.
    const Mask shade = grow > 0 ? text.Render(style.face, style.size, utf8, grow) : body;
    canvas.DrawMask(shade, x - grow + style.shadow, y - grow + style.shadow, Solid(kBlack),
                    style.shadowOpacity);
  }
  if (style.outline > 0) {
    const Mask ring = text.Render(style.face, style.size, utf8, style.outline);
    canvas.DrawMask(ring, x - style.outline, y - style.outline, Solid(style.outlineColour));
  }
  canvas.DrawMask(body, x, y, style.fill);
  return body.width;
}

// Measures by rendering the whole text, so a loop such as Fitting renders once for each size it
// tries.
int TextWidth(TextRenderer& text, const std::string& utf8, const TextStyle& style) {
  return text.Render(style.face, style.size, utf8).width;
}

int DrawTextCentred(Canvas& canvas, TextRenderer& text, const std::string& utf8, int cx, int y,
                    const TextStyle& style) {
  const int w = TextWidth(text, utf8, style);
  return DrawText(canvas, text, utf8, cx - w / 2, y, style);
}
