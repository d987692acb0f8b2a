// Character cells: where a character's strokes lie on the sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/outline.h"
#include "model/events.h"
#include "model/state.h"

namespace dxygl {

// The frame of one character cell: origin at the cell's lower left corner,
// u along the writing direction, v across it; slant shears u by v.
struct CellFrame {
  Point origin;
  double along_x, along_y;  // unit vector of u
  double slant;
  double cell;  // the cell's side in plotter steps

  Point at(double u, double v) const {
    const double su = u + slant * v;
    // v points a quarter turn counterclockwise from u.
    return {origin.x + su * along_x - v * along_y, origin.y + su * along_y + v * along_x};
  }
};

// The frame of the first character that the state prints.
CellFrame cell_frame(const PlotterState& state);

// The strokes that draw a character in its cell, in plotter steps, all
// points in one run and the end of each stroke; and how it is drawn.
// An outline glyph (nullptr: none) stands for a character of the outline
// font: it is drawn as an outline, and its strokes are the box.
CharacterShape character_strokes(PrintedChar code, const OutlineGlyph* outline, const CellFrame& frame,
                                 std::vector<Point>& points, std::vector<uint32_t>& stroke_ends);

// Where the ems of an outline glyph lie in the cell: its em square on the
// cell, a half-width glyph (an advance under 1 em) widened and centred.
OutlinePlacement outline_placement(const OutlineGlyph& glyph, const CellFrame& frame);

// Whether the outline font is asked for a character: JIS X 0208 ones and
// bytes from 0x80 up, which the stroke font lacks.
bool wants_outline(PrintedChar code);

}  // namespace dxygl
