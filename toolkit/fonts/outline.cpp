#include "fonts/outline.h"

#include <algorithm>
#include <cmath>

namespace dxygl {
namespace {

// Enough for the tightest curve of a glyph at any tolerance worth asking for.
constexpr int MAX_STEPS = 64;

double length(double x, double y) { return std::hypot(x, y); }

// A straight step over a parameter interval h strays from the curve by at
// most h² / 8 times the largest second derivative; the step count n = 1 / h
// keeps that within the tolerance.
int steps_for(double max_second_derivative, double tolerance) {
  const double n = std::ceil(std::sqrt(max_second_derivative / (8 * tolerance)));
  return std::clamp(static_cast<int>(n), 1, MAX_STEPS);
}

}  // namespace

void flatten_quadratic(OutlinePoint from, OutlinePoint control, OutlinePoint to, double tolerance,
                       Contour& out) {
  // The second derivative is constant: 2 (from - 2 control + to).
  const double d2 = 2 * length(from.x - 2 * control.x + to.x, from.y - 2 * control.y + to.y);
  const int n = steps_for(d2, tolerance);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double s = 1 - t;
    out.push_back({s * s * from.x + 2 * s * t * control.x + t * t * to.x,
                   s * s * from.y + 2 * s * t * control.y + t * t * to.y});
  }
  out.push_back(to);
}

void flatten_cubic(OutlinePoint from, OutlinePoint c1, OutlinePoint c2, OutlinePoint to,
                   double tolerance, Contour& out) {
  // The second derivative moves along a straight line between its values at
  // the ends, 6 (from - 2 c1 + c2) and 6 (c1 - 2 c2 + to): the larger bounds it.
  const double d2 = 6 * std::max(length(from.x - 2 * c1.x + c2.x, from.y - 2 * c1.y + c2.y),
                                 length(c1.x - 2 * c2.x + to.x, c1.y - 2 * c2.y + to.y));
  const int n = steps_for(d2, tolerance);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double s = 1 - t;
    const double a = s * s * s;
    const double b = 3 * s * s * t;
    const double c = 3 * s * t * t;
    const double d = t * t * t;
    out.push_back({a * from.x + b * c1.x + c * c2.x + d * to.x, a * from.y + b * c1.y + c * c2.y + d * to.y});
  }
  out.push_back(to);
}

}  // namespace dxygl
