// Glyph outlines as closed contours of straight edges, ready to be filled by
// any back end (SVG path data, a cairo fill) with the nonzero winding rule.
#pragma once

#include <vector>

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

// The largest distance, in em units, between a curve of the font and the
// straight edges that stand for it: a hundredth of a millimetre in a 5 mm
// cell.
inline constexpr double OUTLINE_TOLERANCE = 0.002;

// Appends the points after `from` of a quadratic or cubic Bezier curve cut
// into equal steps of its parameter, as few as keep every step within
// `tolerance` of the curve; the curve's end point comes last.
void flatten_quadratic(OutlinePoint from, OutlinePoint control, OutlinePoint to, double tolerance,
                       Contour& out);
void flatten_cubic(OutlinePoint from, OutlinePoint c1, OutlinePoint c2, OutlinePoint to,
                   double tolerance, Contour& out);

}  // namespace dxygl
