#include "pen_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/arc_chords.h"

namespace dxygl::optimise {
namespace {

constexpr double FULL_TURN_DEGREES = 360;

}  // namespace

CircleChords::CircleChords(const int32_t* n, size_t count)
    : cx_(n[0]), cy_(n[1]), radius_(n[2]), start_(n[3]),
      sweep_(std::clamp(static_cast<double>(n[4] - n[3]), -FULL_TURN_DEGREES, FULL_TURN_DEGREES)) {
  const double chord = count > 5 ? n[5] : DEFAULT_CHORD_DEGREES;
  chords_ = std::max(1, static_cast<int>(std::ceil(std::abs(sweep_) / chord)));
}

PenPoint CircleChords::point(int i) const {
  double c = 0;
  double s = 0;
  unit_vector(start_ + sweep_ * i / chords_, c, s);
  return {cx_ + radius_ * c, cy_ + radius_ * s};
}

double CircleChords::sweep_radians() const { return sweep_ * std::numbers::pi / 180; }

int32_t quarter_turns(int32_t direction) { return ((direction % 4) + 4) % 4; }

TextFrame TextFrame::of(double char_size_mm, int32_t direction, double slant) {
  // The unit vectors of the quarter turns, as unit_vector gives them.
  static constexpr double ALONG_X[4] = {1, 0, -1, 0};
  static constexpr double ALONG_Y[4] = {0, 1, 0, -1};
  TextFrame frame;
  frame.cell = char_size_mm / MM_PER_STEP;
  frame.along_x = ALONG_X[quarter_turns(direction)];
  frame.along_y = ALONG_Y[quarter_turns(direction)];
  frame.slant = slant;
  return frame;
}

PenPoint TextFrame::next_cell(PenPoint origin) const {
  // The cell's point (u, v) = (cell, 0), v pointing a quarter turn
  // counterclockwise from u and u sheared by the slant along v.
  const double u = cell;
  const double v = 0;
  const double su = u + slant * v;
  return {origin.x + su * along_x - v * along_y, origin.y + su * along_y + v * along_x};
}

}  // namespace dxygl::optimise
