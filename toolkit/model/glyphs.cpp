/*
 * Decodes the font's character pairs into strokes once, on the first lookup, and answers later
 * lookups from that table.
 */
#include "model/glyphs.h"

#include <array>

namespace dxygl {
namespace {

constexpr int FONT_ORIGIN = 'R';
constexpr int FIRST_GLYPH = 0x20;
constexpr int GLYPH_COUNT = 0x7F - FIRST_GLYPH;

Glyph decode_glyph(std::string_view pairs) {
  Glyph glyph;
  if (pairs.size() < 2) return glyph;
  glyph.left = pairs[0] - FONT_ORIGIN;
  glyph.right = pairs[1] - FONT_ORIGIN;
  std::vector<GlyphPoint> stroke;
  for (size_t i = 2; i + 1 < pairs.size(); i += 2) {
    // Tested before decoding: read as a point, this pair would give x = 32 - 82 = -50 and y = 0.
    if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
      if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
      stroke.clear();
      continue;
    }
    stroke.push_back({pairs[i] - FONT_ORIGIN, pairs[i + 1] - FONT_ORIGIN});
  }
  // A pen lift stores the stroke before it; a last stroke with no lift after it is stored here.
  if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
  return glyph;
}

}  // namespace

const Glyph* stroke_glyph(unsigned char c) {
  static const std::array<Glyph, GLYPH_COUNT> glyphs = [] {
    std::array<Glyph, GLYPH_COUNT> all;
    for (int i = 0; i < GLYPH_COUNT; ++i) all[i] = decode_glyph(simplex_glyph(static_cast<unsigned char>(FIRST_GLYPH + i)));
    return all;
  }();
  // The index is only valid from 0x20, entry 0, to 0x7E, entry 94.
  if (c < FIRST_GLYPH || c >= FIRST_GLYPH + GLYPH_COUNT) return nullptr;
  return &glyphs[c - FIRST_GLYPH];
}

}  // namespace dxygl
