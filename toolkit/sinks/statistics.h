// The figures of a stream and the estimate of its plotting time.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "base/geometry.h"
#include "base/sheet.h"
#include "model/motions.h"

namespace dxygl {

// A printed number this far from zero lies over 614 mm from the origin, past
// every sheet of this plotter class: most likely a value that wrapped at the
// 16-bit limit when it was printed.
inline constexpr int32_t LIKELY_WRAPPED = 24576;
inline constexpr size_t WRAPPED_LINES_KEPT = 10;

struct Statistics {
  int64_t commands = 0;  // empty lines not counted
  int64_t empty_lines = 0;
  int64_t pen_selections = 0;  // "J" commands
  int64_t pen_changes = 0;     // the "J" commands that took another pen
  int64_t strokes = 0;         // how often the pen went down
  double down_steps = 0;       // pen-down distance, with a pen or without
  double up_steps = 0;
  double penless_down_steps = 0;  // pen-down distance while holder 0 is selected
  Bounds ink;                     // of the pen-down motion
  int64_t characters = 0;
  int64_t characters_without_glyph = 0;
  int64_t wrapped_points = 0;      // points with a number at or past LIKELY_WRAPPED
  int64_t wrapped_line_count = 0;  // the lines that hold them
  std::vector<int64_t> wrapped_lines;  // the first WRAPPED_LINES_KEPT of those lines
};

// Counts and measures what the plotter does; the figures are up to date
// after every command.
class StatisticsSink : public MotionSink<StatisticsSink> {
 public:
  const Statistics& statistics() const { return stats_; }

  void command(const Command& command, int64_t line_number) override;
  void select_pen(int previous, int holder) override;
  void character(const Character& c) override;

  // Defined here so that the motions of an event are measured inline.
  void travel(Point from, Point to) { stats_.up_steps += distance(from, to); }
  void lower() { ++stats_.strokes; }
  void draw(Point from, Point to, const InkStyle& style) {
    const double d = distance(from, to);
    stats_.down_steps += d;
    if (style.holder == 0) stats_.penless_down_steps += d;
    stats_.ink.add(from);
    stats_.ink.add(to);
  }
  // MotionSink's run of pen-down points, measured whole: the same sums as
  // draw() for each segment in turn, kept in locals on the way rather than
  // in the figures, and each point added to the ink once.
  template <class PointAt>
  void draw_run(Point from, size_t n, const PointAt& point, const InkStyle& style) {
    if (n == 0) return;
    double down = stats_.down_steps;
    double penless = stats_.penless_down_steps;
    Bounds ink = stats_.ink;
    ink.add(from);
    for (size_t i = 0; i < n; ++i) {
      const Point to = point(i);
      const double d = distance(from, to);
      down += d;
      if (style.holder == 0) penless += d;
      ink.add(to);
      from = to;
    }
    stats_.down_steps = down;
    stats_.penless_down_steps = penless;
    stats_.ink = ink;
  }

 private:
  static double distance(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
  }
  void note_wrapped_numbers(const Command& command, int64_t line_number);

  Statistics stats_;
};

// Defaults for a desk-top A3 pen plotter of this class: fibre-tip pens draw
// well at up to about 180 mm/s, the raised pen moves at the carriage's full
// speed, a pen change takes the carriage to the pen stock and back.
struct Speeds {
  double down_mm_s = 180;
  double up_mm_s = 420;
  double pen_change_s = 3;
  double stroke_s = 0.1;  // lowering and raising the pen once
};

double estimated_seconds(const Statistics& stats, const Speeds& speeds);

// Writes the figures, one "name: value" line each.  paper, when given, adds
// whether the drawing fits on it.
void write_statistics(std::ostream& out, const Statistics& stats, const Speeds& speeds,
                      const std::optional<Sheet>& paper);

}  // namespace dxygl
