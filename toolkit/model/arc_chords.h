// The chords that draw a circle or an arc.
#pragma once

#include <vector>

#include "base/geometry.h"
#include "model/events.h"

namespace dxygl {

// Cosine and sine of an angle in degrees, exact on the quarter turns so that
// a whole circle closes on its first point.
void unit_vector(double degrees, double& c, double& s);

// The directions from the centre to the chord ends of an arc, as
// unit_vector gives them, kept from one arc to the next: the circles of a
// plot mostly share their start, sweep and chord count, and the cosines
// and sines are most of what an arc costs.  The same numbers either way.
class ChordDirections {
 public:
  const std::vector<Point>& of(double start_degrees, double sweep_degrees, int chords);

 private:
  double start_ = 0;
  double sweep_ = 0;
  int chords_ = -1;  // none kept yet
  std::vector<Point> directions_;
};

// The ends of the arc's chords from its start point on: at least two, from
// the start angle to the end angle in steps of at most the chord angle.
void chord_points(const Arc& arc, std::vector<Point>& points, ChordDirections& directions);

}  // namespace dxygl
