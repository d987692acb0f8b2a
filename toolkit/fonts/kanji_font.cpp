#include "fonts/kanji_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <utility>

#include "fonts/jis.h"

namespace dxygl {
namespace {

// Japanese fonts set their ideographic em square from 0.12 em below the
// baseline to 0.88 em above it, the split of the common CJK type designs.
constexpr double EM_BOTTOM_BELOW_BASELINE = 0.12;

// Characters a Japanese font must have: a kanji and a half-width katakana.
constexpr char32_t PROBE_KANJI = 0x6F22;
constexpr char32_t PROBE_KATAKANA = 0xFF71;

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// Where the em square's lower edge lies, in font units from the baseline:
// the typographic descender when the typographic ascender and descender span
// exactly one em (they then are the em square), else the usual split.
double em_bottom(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender == face->units_per_EM) {
    return os2->sTypoDescender;
  }
  return -EM_BOTTOM_BELOW_BASELINE * face->units_per_EM;
}

// Collects the contours of an outline in em units while FreeType walks it.
struct ContourBuilder {
  double em;
  double bottom;
  OutlineGlyph& glyph;

  OutlinePoint at(const FT_Vector* v) const { return {v->x / em, (v->y - bottom) / em}; }
  Contour& current() { return glyph.contours.back(); }

  // FreeType closes every contour with a step back to its first point,
  // which the contour keeps only once; a contour without area is dropped.
  void close_last() {
    if (glyph.contours.empty()) return;
    Contour& c = current();
    if (c.size() > 1 && c.back() == c.front()) c.pop_back();
    if (c.size() < 3) glyph.contours.pop_back();
  }

  static ContourBuilder& of(void* user) { return *static_cast<ContourBuilder*>(user); }
  static int move_to(const FT_Vector* to, void* user) {
    ContourBuilder& b = of(user);
    b.close_last();
    b.glyph.contours.push_back({b.at(to)});
    return 0;
  }
  static int line_to(const FT_Vector* to, void* user) {
    ContourBuilder& b = of(user);
    b.current().push_back(b.at(to));
    return 0;
  }
  static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    ContourBuilder& b = of(user);
    flatten_quadratic(b.current().back(), b.at(control), b.at(to), OUTLINE_TOLERANCE, b.current());
    return 0;
  }
  static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    ContourBuilder& b = of(user);
    flatten_cubic(b.current().back(), b.at(c1), b.at(c2), b.at(to), OUTLINE_TOLERANCE, b.current());
    return 0;
  }
};

}  // namespace

struct KanjiFont::Face {
  LibraryHandle library;
  FaceHandle face;
  JisDecoder jis;
  double bottom = 0;

  // The outline of a code point, nullptr when the font has no glyph for it.
  GlyphRef load(char32_t code) {
    const FT_UInt index = FT_Get_Char_Index(face.get(), code);
    // Unscaled and unhinted: the outline in font units, as designed.
    if (index == 0 || FT_Load_Glyph(face.get(), index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    const double em = face->units_per_EM;
    auto glyph = std::make_shared<OutlineGlyph>();
    glyph->advance = slot->metrics.horiAdvance / em;
    ContourBuilder builder{em, bottom, *glyph};
    const FT_Outline_Funcs walk{&ContourBuilder::move_to, &ContourBuilder::line_to, &ContourBuilder::conic_to,
                                &ContourBuilder::cubic_to, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &walk, &builder) != 0) return nullptr;
    builder.close_last();
    return glyph;
  }
};

std::string no_kanji_font_warning(std::string_view program) {
  std::string text(program);
  text += ": no Japanese font found; drawing boxes for kanji (install ";
  text += KANJI_FONT_PACKAGE;
  text += ")";
  return text;
}

std::optional<KanjiFont> KanjiFont::open(const std::string& path, int face_index, std::string& error) {
  auto face = std::make_unique<Face>();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return std::nullopt;
  }
  face->library.reset(library);
  FT_Face opened = nullptr;
  if (FT_New_Face(library, path.c_str(), face_index, &opened) != 0) {
    error = "cannot read the font " + path;
    return std::nullopt;
  }
  face->face.reset(opened);
  if (!FT_IS_SCALABLE(opened) || FT_Select_Charmap(opened, FT_ENCODING_UNICODE) != 0) {
    error = path + " is no outline font with a Unicode character map";
    return std::nullopt;
  }
  if (FT_Get_Char_Index(opened, PROBE_KANJI) == 0 || FT_Get_Char_Index(opened, PROBE_KATAKANA) == 0) {
    error = path + " has no kanji or no half-width katakana";
    return std::nullopt;
  }
  if (!face->jis.usable()) {
    error = "the C library has no EUC-JP converter";
    return std::nullopt;
  }
  face->bottom = em_bottom(opened);
  std::string family = opened->family_name != nullptr ? opened->family_name : "";
  return KanjiFont(std::move(face), path, std::move(family));
}

KanjiFont::KanjiFont(std::unique_ptr<Face> face, std::string path, std::string family)
    : face_(std::move(face)), path_(std::move(path)), family_(std::move(family)) {}

KanjiFont::KanjiFont(KanjiFont&&) noexcept = default;
KanjiFont& KanjiFont::operator=(KanjiFont&&) noexcept = default;
KanjiFont::~KanjiFont() = default;

GlyphRef KanjiFont::unicode(char32_t code) {
  if (const GlyphRef* cached = cache_.find(code)) return *cached;
  return cache_.insert(code, face_->load(code));
}

GlyphRef KanjiFont::jis(uint8_t row, uint8_t col) {
  const std::optional<char32_t> code = face_->jis.decode(row, col);
  return code ? unicode(*code) : nullptr;
}

GlyphRef KanjiFont::katakana(uint8_t b) {
  const std::optional<char32_t> code = katakana_to_unicode(b);
  return code ? unicode(*code) : nullptr;
}

const OutlineGlyph* KanjiFont::outline(PrintedChar code) {
  // The cache keeps its own reference: the glyph outlives the one returned.
  const GlyphRef glyph = code.kanji ? jis(static_cast<uint8_t>(code.code >> 8), static_cast<uint8_t>(code.code & 0xFF))
                                    : code.code <= 0xFF ? katakana(static_cast<uint8_t>(code.code)) : nullptr;
  return glyph.get();
}

}  // namespace dxygl
