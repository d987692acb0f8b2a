// The simulated plotter: carries out commands one by one, keeps the state
// that they set, and tells a sink what it does.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "model/arc_chords.h"
#include "model/events.h"
#include "model/outline_font.h"
#include "model/state.h"
#include "reader/command.h"

namespace dxygl {

// A circle is drawn as chords, each spanning this angle unless the command
// names its own.
inline constexpr int DEFAULT_CHORD_DEGREES = 5;

class Plotter {
 public:
  // first_holder: the pen in the carriage before the first "J".
  Plotter(Sink& sink, int first_holder);
  Plotter(Sink& sink, const PlotterState& start);

  // Japanese text from this font from now on (nullptr: boxes, as without
  // one); the font must outlive the plotter's use of it.
  void use_outline_font(OutlineFont* font) { outline_font_ = font; }

  // command as parse_command makes it: its numbers are as many as its kind
  // takes.
  void execute(const Command& command, int64_t line_number);
  // The stream has ended.
  void end() { sink_.end(); }

  const PlotterState& state() const { return state_; }

 private:
  void initialise();
  void select_pen(int holder);
  void move_to(Point to);
  void moves(const std::vector<int32_t>& numbers, bool relative);
  void draw(const std::vector<int32_t>& numbers);
  void circle(const std::vector<int32_t>& numbers);
  void print(const std::vector<PrintedChar>& text);

  Sink& sink_;
  OutlineFont* outline_font_ = nullptr;
  PlotterState state_;
  // Reused from command to command: the points of a circle or a character.
  std::vector<Point> points_;
  ChordDirections chord_directions_;
  std::vector<uint32_t> stroke_ends_;
};

}  // namespace dxygl
