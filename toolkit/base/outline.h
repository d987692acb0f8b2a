// Glyph outlines as closed contours of straight edges, ready to be filled by
// any back end (SVG path data, a cairo fill) with the nonzero winding rule,
// and where such an outline lies on the sheet.
#pragma once

#include <vector>

#include "base/geometry.h"

namespace dxygl {

// A point of an outline in em units: x to the right and y upwards from the
// lower left corner of the glyph's em square, so that (0, 0) is where the
// pen stands in a character cell and (1, 1) the cell's upper right corner.
struct OutlinePoint {
  double x = 0;
  double y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

// Closed: the last point joins the first, which is not repeated.
using Contour = std::vector<OutlinePoint>;

struct OutlineGlyph {
  std::vector<Contour> contours;  // empty for a blank character (a space)
  double advance = 1;             // the glyph's width in ems: 0.5 for half-width
};

// Where an outline's ems lie in plotter steps, an affine map in cairo's
// order: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct OutlinePlacement {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  Point at(OutlinePoint p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
};

}  // namespace dxygl
