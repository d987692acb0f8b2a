// Everything one conversion owns: the settings, the output channel, the plot
// state and the buffers of the record being handled, and the helpers every
// handler shares: the coordinate transform, the pen selection and the
// sending of command lines.  Handlers take it by reference; nothing of a
// conversion is global, so many can run in a process.
#pragma once

#include "commands/command_buffer.h"
#include "commands/line_cursor.h"
#include "conversion/plot_state.h"
#include "conversion/settings.h"
#include "numeric/int_arith.h"
#include "output/output.h"
#include "records/record.h"

namespace kmf2pl {

struct Conversion {
  Settings settings;
  PlotState state;
  OutputChannel out;
  CommandBuffer command_buffer;
  MetaRecord record;
};

// Metafile point to plotter steps, with the offsets and the view origin.
inline int32_t plot_x(const Conversion& cx, int32_t x) {
  return to_steps(wrap_add(wrap_add(cx.settings.x_offset, cx.state.view_x), x));
}

inline int32_t plot_y(const Conversion& cx, int32_t y) {
  return to_steps(wrap_sub(wrap_sub(cx.settings.y_offset, cx.state.view_y), y));
}

// True when colour c has a pen holder (0 to 7) and another colour's pen is
// in the holder, that is when select_pen(c) would send a pen line.
inline bool pen_change_needed(const Conversion& cx, int32_t c) {
  return c >= 0 && c < COLOUR_COUNT && cx.state.pen_colour != c;
}

// Sends the pen line for c when pen_change_needed(c); returns whether it did.
// A colour without a holder selects nothing and leaves pen_colour alone.
bool select_pen(Conversion& cx, int32_t c);

// The room for one command line of up to COMMAND_BUFFER_SIZE bytes and its
// CR LF, lent by the output channel until the line is committed.
inline char* line_space(Conversion& cx) { return cx.out.reserve(COMMAND_BUFFER_SIZE + CRLF.size()); }

// Starts a new command line in the conversion's command buffer.
inline CommandBuffer& begin_line(Conversion& cx) {
  cx.command_buffer.start(line_space(cx), COMMAND_BUFFER_SIZE);
  return cx.command_buffer;
}

// Ends the line under assembly with CR LF and sends it.
inline void send_line(Conversion& cx) {
  cx.out.commit(cx.command_buffer.end_line());
  cx.command_buffer.start(nullptr, 0);
}

// Sends the line letter x "," y, as begin_line(cx).byte(letter).point(x, y)
// and send_line(cx) would, without the assembly's bookkeeping: the most
// frequent line of all.
inline void send_point_line(Conversion& cx, char letter, int32_t x, int32_t y) {
  constexpr size_t POINT_LINE_SIZE = 1 + 2 * MAX_NUMBER_CHARS + 1 + CRLF.size();
  char* const line = cx.out.reserve(POINT_LINE_SIZE);
  const LineCursor end = LineCursor(line, POINT_LINE_SIZE).byte(letter).point(x, y).crlf();
  cx.out.commit_drawing(static_cast<size_t>(end.get() - line));
}

}  // namespace kmf2pl
