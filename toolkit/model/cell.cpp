#include "model/cell.h"

#include "base/units.h"
#include "model/arc_chords.h"
#include "model/glyphs.h"

namespace dxygl {
namespace {

// Characters that the font lacks are drawn as a box this share of the cell
// inside its edges, so that neighbouring boxes stay apart.
constexpr double BOX_INSET = 0.1;

bool is_control(PrintedChar code) { return !code.kanji && (code.code < 0x20 || code.code == 0x7F); }

void end_stroke(const std::vector<Point>& points, std::vector<uint32_t>& stroke_ends) {
  stroke_ends.push_back(static_cast<uint32_t>(points.size()));
}

void glyph_strokes(const Glyph& glyph, const CellFrame& frame, std::vector<Point>& points,
                   std::vector<uint32_t>& stroke_ends) {
  const double scale = frame.cell / GLYPH_CAP_HEIGHT;
  for (const auto& stroke : glyph.strokes) {
    for (const GlyphPoint& g : stroke) {
      points.push_back(frame.at(frame.cell / 2 + g.x * scale, (GLYPH_BASELINE - g.y) * scale));
    }
    end_stroke(points, stroke_ends);
  }
}

void box_stroke(const CellFrame& frame, std::vector<Point>& points, std::vector<uint32_t>& stroke_ends) {
  const double lo = frame.cell * BOX_INSET;
  const double hi = frame.cell - lo;
  for (const Point corner : {Point{lo, lo}, Point{hi, lo}, Point{hi, hi}, Point{lo, hi}, Point{lo, lo}}) {
    points.push_back(frame.at(corner.x, corner.y));
  }
  end_stroke(points, stroke_ends);
}

}  // namespace

CellFrame cell_frame(const PlotterState& state) {
  double ax = 0;
  double ay = 0;
  unit_vector(90.0 * state.direction, ax, ay);
  return {state.pen, ax, ay, state.slant, state.char_size_mm / MM_PER_STEP};
}

CharacterShape character_strokes(PrintedChar code, const CellFrame& frame, std::vector<Point>& points,
                                 std::vector<uint32_t>& stroke_ends) {
  points.clear();
  stroke_ends.clear();
  const Glyph* glyph = code.kanji ? nullptr : stroke_glyph(static_cast<unsigned char>(code.code));
  if (glyph != nullptr) {
    glyph_strokes(*glyph, frame, points, stroke_ends);
    return CharacterShape::glyph;
  }
  if (is_control(code)) return CharacterShape::blank;
  box_stroke(frame, points, stroke_ends);
  return CharacterShape::box;
}

}  // namespace dxygl
