#include "fonts/font_lookup.h"

#include <memory>

namespace dxygl {
namespace {

// A gothic face reads best at a plotter's small sizes and in thin ink;
// fontconfig's rules for Japanese turn the generic family into the gothic
// faces installed, Mincho after them.
constexpr const char* JAPANESE_PATTERN = "sans-serif:lang=ja:outline=true:scalable=true";

struct PatternCloser {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetCloser {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ConfigCloser {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// fontconfig's own judgement, from the font's character set, of whether it
// covers Japanese.
bool covers_japanese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

bool is_outline(FcPattern* font) {
  FcBool outline = FcFalse;
  return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

}  // namespace

std::optional<KanjiFont> find_kanji_font(FcConfig* config) {
  std::unique_ptr<FcPattern, PatternCloser> pattern(FcNameParse(reinterpret_cast<const FcChar8*>(JAPANESE_PATTERN)));
  if (!pattern || !FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetCloser> fonts(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (!fonts) return std::nullopt;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (!covers_japanese(font) || !is_outline(font)) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    std::string error;
    if (auto found = KanjiFont::open(reinterpret_cast<const char*>(file), index, error)) return found;
  }
  return std::nullopt;
}

// The system's configuration loaded for this one lookup and released after
// it: fontconfig's shared default would stay allocated until the program
// ends.
std::optional<KanjiFont> KanjiFont::find() {
  std::unique_ptr<FcConfig, ConfigCloser> system(FcInitLoadConfigAndFonts());
  if (!system) return std::nullopt;
  return find_kanji_font(system.get());
}

}  // namespace dxygl
