/*
 * Looks up a Japanese outline font, or says how to get one, and puts that search off until the
 * first glyph is asked for.
 */
#include "kanji_font.h"

#if DXYVIEW_KANJI_FONTS
#include "fonts/kanji_font.h"
#endif

namespace dxyview {

std::unique_ptr<dxygl::OutlineFont> find_installed_kanji_font() {
#if DXYVIEW_KANJI_FONTS
  if (std::optional<dxygl::KanjiFont> found = dxygl::KanjiFont::find()) {
    return std::make_unique<dxygl::KanjiFont>(std::move(*found));
  }
#endif
  return nullptr;
}

std::string no_kanji_font_warning() {
#if DXYVIEW_KANJI_FONTS
  return dxygl::no_kanji_font_warning("dxyview");
#else
  return "dxyview: built without FreeType and fontconfig; drawing boxes for kanji (install libfreetype-dev "
         "and libfontconfig-dev, and build again)";
#endif
}

const dxygl::OutlineGlyph* LazyKanjiFont::outline(dxygl::PrintedChar code) {
  if (!looked_) {
    // Set before the search, so a failed one is neither repeated nor warned of again; later
    // characters just get nullptr.
    looked_ = true;
    // An empty finder counts as no font.
    font_ = finder_ ? finder_() : nullptr;
    if (font_ == nullptr) err_ << no_kanji_font_warning() << '\n';
  }
  return font_ != nullptr ? font_->outline(code) : nullptr;
}

}  // namespace dxyview
