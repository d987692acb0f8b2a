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
  if (turn == 0) { c = 1; s = 0; return; }
  if (turn == 90 || turn == -270) { c = 0; s = 1; return; }
  if (turn == 180 || turn == -180) { c = -1; s = 0; return; }
  if (turn == 270 || turn == -90) { c = 0; s = -1; return; }
  const double radians = degrees * std::numbers::pi / 180;
  c = std::cos(radians);
  s = std::sin(radians);
}

void chord_points(const Arc& arc, std::vector<Point>& points) {
  const Point centre{static_cast<double>(arc.centre_x), static_cast<double>(arc.centre_y)};
  const double radius = arc.radius;
  const double start = arc.start_degrees;
  const double sweep = arc.sweep_degrees;
  const double chord = arc.chord_degrees;
  const int chords = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord)));
  points.clear();
  for (int i = 0; i <= chords; ++i) {
    double c = 0;
    double s = 0;
    unit_vector(start + sweep * i / chords, c, s);
    points.push_back({centre.x + radius * c, centre.y + radius * s});
  }
}

}  // namespace dxygl
