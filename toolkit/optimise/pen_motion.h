// Where the plotter's own motions leave the pen: a circle command starts and
// ends on its rim, a print command moves one character cell per character.
// The arithmetic is the simulator's, step for step, so that a position
// worked out here is the very number the simulator reaches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dxygl::optimise {

inline constexpr double MM_PER_STEP = 0.025;
// What "^IN" restores (and what holds before the first one).
inline constexpr int32_t DEFAULT_LINE_SCALE = 40;
inline constexpr double DEFAULT_CHAR_SIZE_MM = 3.0;
// A circle is drawn as chords, each spanning this angle unless the command
// names its own.
inline constexpr int32_t DEFAULT_CHORD_DEGREES = 5;

// A pen position in plotter steps.  After a print or an arc it may lie
// between steps.
struct PenPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PenPoint&) const = default;
};

// The chord points of "C cx,cy,r,start,end[,chord]", the first to the last.
class CircleChords {
 public:
  // numbers: the command's five or six numbers.
  CircleChords(const int32_t* numbers, size_t count);
  int chords() const { return chords_; }
  PenPoint point(int i) const;
  PenPoint first() const { return point(0); }
  PenPoint last() const { return point(chords_); }
  double radius() const { return radius_; }
  double sweep_radians() const;

 private:
  double cx_, cy_, radius_, start_, sweep_;
  int chords_;
};

// The frame in which a print lays out its character cells.
struct TextFrame {
  double cell = DEFAULT_CHAR_SIZE_MM / MM_PER_STEP;  // steps
  double along_x = 1;  // unit vector of the writing direction
  double along_y = 0;
  double slant = 0;  // tangent of the characters' slant

  // direction: as "Q" gives it, quarter turns counterclockwise.
  static TextFrame of(double char_size_mm, int32_t direction, double slant);
  // The origin of the cell after the one at origin.
  PenPoint next_cell(PenPoint origin) const;
};

// Quarter turns as the plotter counts them, 0 to 3.
int32_t quarter_turns(int32_t direction);

}  // namespace dxygl::optimise
