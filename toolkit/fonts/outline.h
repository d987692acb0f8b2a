// Curves of a font's outlines cut into the straight edges of a contour
// (base/outline.h).
#pragma once

#include "base/outline.h"

namespace dxygl {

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
