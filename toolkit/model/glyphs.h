// The stroke font that draws single-byte characters: Hershey's Roman Simplex,
// a single-stroke font of the kind a plotter's character generator carries.
#pragma once

#include <string_view>
#include <vector>

namespace dxygl {

// Font units: x grows to the right from the glyph's centre, y grows
// downwards; capitals stand on GLYPH_BASELINE and reach up to GLYPH_CAP_TOP.
inline constexpr int GLYPH_BASELINE = 9;
inline constexpr int GLYPH_CAP_TOP = -12;
inline constexpr int GLYPH_CAP_HEIGHT = GLYPH_BASELINE - GLYPH_CAP_TOP;

struct GlyphPoint {
  int x;
  int y;
};

struct Glyph {
  int left = 0;   // the glyph's own left and right edges
  int right = 0;
  std::vector<std::vector<GlyphPoint>> strokes;  // each drawn with the pen down
};

// The raw font data of a printable ASCII character (0x20 to 0x7E), empty for
// any other byte.  Pairs of characters, each coordinate its code less 'R';
// the first pair holds the left and right edges, " R" lifts the pen.
std::string_view simplex_glyph(unsigned char c);

// The decoded glyph of a byte, or nullptr when the font has none (control
// characters and bytes from 0x7F up).
const Glyph* stroke_glyph(unsigned char c);

}  // namespace dxygl
