// The simulated plotter: carries out commands one by one, moving the pen
// raised or lowered, and hands every pen motion to a sink.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/units.h"
#include "reader/command.h"

namespace dxygl {

// Until the stream sets them; "^IN" restores them.
inline constexpr int DEFAULT_LINE_SCALE = 40;
inline constexpr double DEFAULT_CHAR_SIZE_MM = 3.0;
// A circle is drawn as chords, each spanning this angle unless the command
// names its own.
inline constexpr int DEFAULT_CHORD_DEGREES = 5;

// A printed number this far from zero lies over 614 mm from the origin, past
// every sheet of this plotter class: most likely a value that wrapped at the
// 16-bit limit when it was printed.
inline constexpr int32_t LIKELY_WRAPPED = 24576;
inline constexpr size_t WRAPPED_LINES_KEPT = 10;

struct InkStyle {
  int holder = 0;      // 0: no pen in the carriage
  int line_type = 0;   // 0 solid; 1 to 6, either sign, the dashed types
  int line_scale = 0;  // length of one dash pattern, from "B"
  bool operator==(const InkStyle&) const = default;
};

class PlotSink {
 public:
  virtual ~PlotSink() = default;
  // The pen moves from one point to the other on the paper (the two may be
  // the same point: a dot).
  virtual void draw(Point from, Point to, const InkStyle& style) = 0;
  // The pen moves raised.
  virtual void travel(Point from, Point to) = 0;
};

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

struct PlotterState {
  Point pen;
  bool pen_down = false;
  int holder = 0;
  int line_type = 0;
  int line_scale = DEFAULT_LINE_SCALE;
  double char_size_mm = DEFAULT_CHAR_SIZE_MM;
  int direction = 0;  // quarter turns counterclockwise, 0 to 3
  double slant = 0;   // tangent of the characters' slant
};

class Plotter {
 public:
  // first_holder: the pen in the carriage before the first "J".
  Plotter(PlotSink& sink, int first_holder);

  void execute(const Command& command, int64_t line_number);

  const PlotterState& state() const { return state_; }
  const Statistics& statistics() const { return stats_; }

 private:
  void pen_up_to(Point to);
  void pen_down_to(Point to, const InkStyle& style);
  void circle(const std::vector<int32_t>& numbers);
  void print(const std::vector<PrintedChar>& text);
  void note_wrapped_numbers(const Command& command, int64_t line_number);

  PlotSink& sink_;
  PlotterState state_;
  Statistics stats_;
};

}  // namespace dxygl
