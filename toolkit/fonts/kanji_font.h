// The outline font that draws the plotter's Japanese text: JIS X 0208
// characters and the half-width katakana, taken from an installed Japanese
// font (found through fontconfig, read with FreeType).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/glyph_cache.h"
#include "fonts/outline.h"
#include "model/outline_font.h"

namespace dxygl {

// The Debian package whose font find() looks for first.
inline constexpr std::string_view KANJI_FONT_PACKAGE = "fonts-ipafont-gothic";

// The one warning a program gives when find() comes back empty, for example
// "dxyview: no Japanese font found; drawing boxes for kanji (install
// fonts-ipafont-gothic)".
std::string no_kanji_font_warning(std::string_view program);

// Not thread-safe: one font per thread.  As the plotter's OutlineFont it
// gives the glyphs of the stream's JIS X 0208 characters and katakana bytes.
class KanjiFont : public OutlineFont {
 public:
  // Glyphs kept decoded: every JIS X 0208 character (6879) and half-width
  // katakana (63) fits, so that a plot of many different kanji decodes each
  // once (at some 2 KB a glyph, 14 MB at most).
  static constexpr size_t CACHE_GLYPHS = 7168;

  // The best Japanese outline font that fontconfig knows, a gothic (sans
  // serif) one if there is one; none when no installed font covers Japanese.
  // (find_kanji_font in fonts/font_lookup.h asks another configuration.)
  static std::optional<KanjiFont> find();
  // A font file (face_index: the face in a collection); none, with the
  // reason in `error`, when it cannot be read, has no outlines, or lacks
  // kanji and katakana.
  static std::optional<KanjiFont> open(const std::string& path, int face_index, std::string& error);

  KanjiFont(KanjiFont&&) noexcept;
  KanjiFont& operator=(KanjiFont&&) noexcept;
  ~KanjiFont() override;

  // The glyph of a JIS X 0208 character (row and column 0x21 to 0x7E), of a
  // half-width katakana byte (0xA1 to 0xDF), of a code point; nullptr for a
  // code that is no character or that the font lacks (the caller draws a
  // box).  A blank character is a glyph without contours.
  GlyphRef jis(uint8_t row, uint8_t col);
  GlyphRef katakana(uint8_t b);
  GlyphRef unicode(char32_t code);

  // jis() or katakana() for a character of a print command; the glyph stays
  // in the cache until CACHE_GLYPHS others have been asked for.
  const OutlineGlyph* outline(PrintedChar code) override;

  const std::string& font_path() const { return path_; }
  const std::string& family() const { return family_; }

 private:
  struct Face;
  KanjiFont(std::unique_ptr<Face> face, std::string path, std::string family);

  std::unique_ptr<Face> face_;
  std::string path_;
  std::string family_;
  GlyphCache cache_{CACHE_GLYPHS};
};

}  // namespace dxygl
