// Character cells: where a character's strokes lie on the sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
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
CharacterShape character_strokes(PrintedChar code, const CellFrame& frame, std::vector<Point>& points,
                                 std::vector<uint32_t>& stroke_ends);

}  // namespace dxygl
