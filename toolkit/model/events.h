// What the plotter does, told to sinks command by command.  The events carry
// the plotter's own numbers (plotter steps, y up; integers where the stream
// gives integers) and enough of the state that a sink never needs to keep
// its own copy.  Spans in an event are valid only during the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "base/outline.h"
#include "model/state.h"
#include "reader/command.h"

namespace dxygl {

// A "D" command: the pen down from where it stands through the command's
// points.
struct Stroke {
  Point from;                   // fractional after a character or a circle
  std::span<const int32_t> xy = {};  // x and y of each point, as the stream gives them
  InkStyle style;
  bool lowers = true;  // the pen was raised before: the stroke lowers it

  size_t size() const { return xy.size() / 2; }
  Point point(size_t i) const { return {static_cast<double>(xy[2 * i]), static_cast<double>(xy[2 * i + 1])}; }
};

// A "C" command: an arc, or a whole circle, drawn as chords.
struct Arc {
  Point from;  // the pen's place before: the start is reached from here raised
  int32_t centre_x = 0;
  int32_t centre_y = 0;
  int32_t radius = 0;
  int32_t start_degrees = 0;
  int32_t end_degrees = 0;
  int32_t chord_degrees = 0;  // the command's own, or the default
  double sweep_degrees = 0;   // end less start, within one turn either way
  std::span<const Point> chords = {};  // the chords' ends from the start point on
  InkStyle style;
};

// How a character is drawn.
enum class CharacterShape : uint8_t {
  glyph,    // by the stroke font (a space has no strokes)
  box,      // no glyph: a box inside the cell
  blank,    // a control character: nothing, but it takes its cell
  outline,  // Japanese text from the plotter's outline font (model/outline_font.h)
};

// One character of a "P" command in its cell, and the strokes that draw it.
//
// A character of the outline font (shape outline: a JIS X 0208 character or
// a half-width katakana) comes with its glyph, in ems, and the placement
// that maps those ems into plotter steps in its cell, turned and slanted as
// the cell is (a half-width glyph centred in it).  A picture fills the
// glyph's contours with the nonzero rule in the pen's ink, placed point by
// point (`placement.at(p)`, or the six numbers as a cairo matrix after a
// scale to millimetres), and draws none of the strokes: those are then the
// box that the model takes the plotter's own Japanese characters to draw,
// so that distances, strokes and times do not depend on the font at hand.
// MotionSink does this split through its `outline` hook.
struct Character {
  PrintedChar code;
  CharacterShape shape = CharacterShape::glyph;
  Point origin;  // the cell's lower left corner
  double size_mm = 0;
  int direction = 0;  // quarter turns counterclockwise
  double slant = 0;
  Point from;  // the pen's place before: each stroke is reached raised
  // The strokes, all their points in one run: stroke i ends at
  // stroke_ends[i]; a stroke of one point is a dot.
  std::span<const Point> points = {};
  std::span<const uint32_t> stroke_ends = {};
  Point next;      // the next cell's origin
  InkStyle style;  // characters are drawn solid whatever the line type
  const OutlineGlyph* outline = nullptr;  // shape outline: its glyph, else nullptr
  OutlinePlacement placement = {};        // shape outline: where the glyph's ems lie

  size_t stroke_count() const { return stroke_ends.size(); }
  std::span<const Point> stroke(size_t i) const {
    const size_t begin = i == 0 ? 0 : stroke_ends[i - 1];
    return points.subspan(begin, stroke_ends[i] - begin);
  }
};

// Every event has a default that ignores it, so that a sink overrides only
// what it uses.
class Sink {
 public:
  virtual ~Sink() = default;
  // Each line of the stream, before what it does; empty lines too.
  virtual void command(const Command&, int64_t /*line_number*/) {}
  // "^IN": the state after it.
  virtual void initialise(const PlotterState&) {}
  // "J", also to the pen already held.
  virtual void select_pen(int /*previous*/, int /*holder*/) {}
  // The pen moves raised: "M", "R", "H", and to the next cell after a "P".
  virtual void move(Point /*from*/, Point /*to*/) {}
  virtual void stroke(const Stroke&) {}
  virtual void arc(const Arc&) {}
  virtual void character(const Character&) {}
  // The end of the stream.
  virtual void end() {}
};

}  // namespace dxygl
