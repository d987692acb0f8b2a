#include "model/cell.h"

#include "base/units.h"
#include "model/glyphs.h"

namespace dxygl {
namespace {

// Characters that the font lacks are drawn as a box this share of the cell
// inside its edges, so that neighbouring boxes stay apart.
constexpr double BOX_INSET = 0.1;

// A half-width glyph (katakana) is widened by this much in its square cell:
// as wide as the stroke font's letters, its strokes not yet heavier than a
// kanji's.
constexpr double HALF_WIDTH_STRETCH = 1.5;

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
  // The direction is a whole number of quarter turns, 0 to 3: its unit
  // vector is exact, as unit_vector gives it.
  constexpr Point QUARTER_TURNS[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const Point along = QUARTER_TURNS[state.direction & 3];
  return {state.pen, along.x, along.y, state.slant, state.char_size_mm / MM_PER_STEP};
}

bool wants_outline(PrintedChar code) { return code.kanji || code.code >= 0x80; }

CharacterShape character_strokes(PrintedChar code, const OutlineGlyph* outline, const CellFrame& frame,
                                 std::vector<Point>& points, std::vector<uint32_t>& stroke_ends) {
  points.clear();
  stroke_ends.clear();
  const Glyph* glyph = code.kanji ? nullptr : stroke_glyph(static_cast<unsigned char>(code.code));
  if (glyph != nullptr) {
    glyph_strokes(*glyph, frame, points, stroke_ends);
    return CharacterShape::glyph;
  }
  if (is_control(code)) return CharacterShape::blank;
  box_stroke(frame, points, stroke_ends);
  return outline != nullptr ? CharacterShape::outline : CharacterShape::box;
}

OutlinePlacement outline_placement(const OutlineGlyph& glyph, const CellFrame& frame) {
  // u = cell * (stretch * x + shift), v = cell * y in the cell's frame,
  // then CellFrame::at, written out as one affine map.
  const bool half_width = glyph.advance > 0 && glyph.advance < 1;
  const double stretch = half_width ? HALF_WIDTH_STRETCH : 1;
  const double shift = half_width ? (1 - stretch * glyph.advance) / 2 : 0;
  const double c = frame.cell;
  const double ax = frame.along_x;
  const double ay = frame.along_y;
  return {.xx = c * stretch * ax,
          .yx = c * stretch * ay,
          .xy = c * (frame.slant * ax - ay),
          .yy = c * (frame.slant * ay + ax),
          .x0 = frame.origin.x + c * shift * ax,
          .y0 = frame.origin.y + c * shift * ay};
}

}  // namespace dxygl
