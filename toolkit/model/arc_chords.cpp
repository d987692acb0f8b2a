/*
 * Turns an arc into the points its chords join. chord_points settles the chord count, takes one
 * direction more than that from the ChordDirections its caller keeps, then scales them by the
 * radius and shifts them to the centre.
 */
#include "model/arc_chords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dxygl {
namespace {

constexpr int FULL_TURN_DEGREES = 360;

}  // namespace

void unit_vector(double degrees, double& c, double& s) {
  const double turn = std::fmod(degrees, FULL_TURN_DEGREES);
  // fmod keeps the sign of its input, so quarter turns are matched in both signs: 450 leaves 90,
  // -450 leaves -90.
  if (turn == 0) { c = 1; s = 0; return; }
  if (turn == 90 || turn == -270) { c = 0; s = 1; return; }
  if (turn == 180 || turn == -180) { c = -1; s = 0; return; }
  if (turn == 270 || turn == -90) { c = 0; s = -1; return; }
  const double radians = degrees * std::numbers::pi / 180;
  c = std::cos(radians);
  s = std::sin(radians);
}

const std::vector<Point>& ChordDirections::of(double start_degrees, double sweep_degrees, int chords) {
  // The vector returned is refilled by the next call with other arguments.
  if (chords == chords_ && start_degrees == start_ && sweep_degrees == sweep_) return directions_;
  start_ = start_degrees;
  sweep_ = sweep_degrees;
  chords_ = chords;
  directions_.clear();
  for (int i = 0; i <= chords; ++i) {
    Point d;
    unit_vector(start_degrees + sweep_degrees * i / chords, d.x, d.y);
    directions_.push_back(d);
  }
  return directions_;
}

void chord_points(const Arc& arc, std::vector<Point>& points, ChordDirections& directions) {
  const Point centre{static_cast<double>(arc.centre_x), static_cast<double>(arc.centre_y)};
  const double radius = arc.radius;
  const double chord = arc.chord_degrees;
  // Rounded up: a sweep of 12 with chords of 5 gives 3 chords of 4 degrees. A sweep of 0 still
  // gives one chord, hence two points.
  const int chords = std::max(1, static_cast<int>(std::ceil(std::abs(arc.sweep_degrees) / chord)));
  points.clear();
  for (const Point d : directions.of(arc.start_degrees, arc.sweep_degrees, chords)) {
    points.push_back({centre.x + radius * d.x, centre.y + radius * d.y});
  }
}

}  // namespace dxygl
