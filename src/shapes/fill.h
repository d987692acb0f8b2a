// What the filled shapes (circles, boxes, polygons) share: the fill flag,
// the pen they are drawn with, the fill condition, the pitch their fills
// step by, and the way their fill lines are sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commands/line_batch.h"
#include "commands/line_cursor.h"
#include "commands/number.h"
#include "conversion/conversion.h"

namespace kmf2pl {

// The first character of a shape's fill flag field; any other draws nothing.
inline constexpr char FLAG_OUTLINE = '0';
inline constexpr char FLAG_FILLED = '1';

inline bool is_shape_flag(char flag) { return flag == FLAG_OUTLINE || flag == FLAG_FILLED; }

// A filled shape is filled when filling is on and it is not white, or when
// white is filled and it is white.
inline bool fill_condition(const Conversion& cx) {
  const bool white = cx.state.fill_colour == WHITE;
  return (cx.settings.fill_enabled && !white) || (cx.settings.fill_white && white);
}

// With filling off, a filled shape that is not white is outlined instead.
inline bool outline_in_place_of_fill(const Conversion& cx) {
  return !cx.settings.fill_enabled && cx.state.fill_colour != WHITE;
}

// Whether a shape with this flag is drawn as its outline.
inline bool drawn_as_outline(const Conversion& cx, char flag) {
  return flag == FLAG_OUTLINE || outline_in_place_of_fill(cx);
}

// The pen a shape is drawn with: the line colour's for an outline; for a
// filled shape the fill colour's when fill_pen is true, else none is
// selected and the shape is drawn with the pen already in the holder.
inline void select_shape_pen(Conversion& cx, char flag, bool fill_pen) {
  if (flag == FLAG_OUTLINE) {
    select_pen(cx, cx.state.line_colour);
  } else if (fill_pen) {
    select_pen(cx, cx.state.fill_colour);
  }
}

// The pitch a fill steps by.  A pen width under 1/34 mm, a negative width or
// -W without a number leaves hatch_pitch at 0 or below, with which no fill
// loop would end; the fills take such a pitch as 1, the finest the plotter
// can draw.
inline int32_t fill_pitch(const Settings& settings) {
  return settings.hatch_pitch < 1 ? 1 : settings.hatch_pitch;
}

// The farthest apart two plotter coordinates of one record can lie: two
// 16-bit fields are at most 65535 units apart, 65535 * 4 / 10 steps.  Points
// farther apart come from offsets so large that plot_x or plot_y wrapped
// between them (or a polygon's vertex sum wrapped); a fill across such a span
// would send hundreds of millions of lines for a shape a few units wide, so
// the fills draw nothing across it.
inline constexpr int64_t MAX_RECORD_SPAN = 26214;

inline bool within_record_span(int64_t distance) {
  return distance >= -MAX_RECORD_SPAN && distance <= MAX_RECORD_SPAN;
}

// The longest line of a fill, a polygon ring's: "D" and 21 points of up to
// 13 characters with 20 commas between, and CR LF.
inline constexpr size_t FILL_LINE_SIZE = 1 + 21 * 13 + 20 + CRLF.size();

// Runs write(lines) with the line batch for a fill's lines, each a group
// of its own; write ends each line with end_fill_line.
template <class Write>
void send_fill_lines(Conversion& cx, Write&& write) {
  with_line_batch(cx.out, FILL_LINE_SIZE, BatchLines::drawing, write);
}

// The fill line written last ends at out, its CR LF included; returns where
// the next goes.
template <class Lines>
LineCursor end_fill_line(Lines& lines, LineCursor out) {
  return lines.end_group(lines.end_line(out));
}

}  // namespace kmf2pl
