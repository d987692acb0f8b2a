// The chords that draw a circle or an arc.
#pragma once

#include <vector>

#include "base/geometry.h"
#include "model/events.h"

namespace dxygl {

// Cosine and sine of an angle in degrees, exact on the quarter turns so that
// a whole circle closes on its first point.
void unit_vector(double degrees, double& c, double& s);

// The ends of the arc's chords from its start point on: at least two, from
// the start angle to the end angle in steps of at most the chord angle.
void chord_points(const Arc& arc, std::vector<Point>& points);

}  // namespace dxygl
