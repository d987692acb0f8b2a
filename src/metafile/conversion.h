// Everything one conversion owns: the settings, the output channel, the plot
// state and the buffers of the record being handled.  Handlers take it by
// reference; nothing of a conversion is global, so many can run in a process.
#pragma once

#include "driver/output.h"
#include "driver/settings.h"
#include "metafile/command.h"
#include "metafile/plot_state.h"
#include "metafile/record.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

struct Conversion {
  Settings settings;
  PlotState state;
  OutputChannel out;
  CommandBuffer command_buffer;
  MetaRecord record;
};

inline int32_t plot_x(const Conversion& cx, int32_t x) {
  return to_steps(wrap_add(wrap_add(cx.settings.x_offset, cx.state.view_x), x));
}

inline int32_t plot_y(const Conversion& cx, int32_t y) {
  return to_steps(wrap_sub(wrap_sub(cx.settings.y_offset, cx.state.view_y), y));
}

inline bool pen_change_needed(const Conversion& cx, int32_t c) {
  return c >= 0 && c < COLOUR_COUNT && cx.state.pen_colour != c;
}

// The room for one command line of up to COMMAND_BUFFER_SIZE bytes and its
// CR LF, lent by the output channel until the line is committed.
inline char* line_space(Conversion& cx) { return cx.out.reserve(COMMAND_BUFFER_SIZE + CRLF.size()); }

inline CommandBuffer& begin_line(Conversion& cx) {
  cx.command_buffer.start(line_space(cx), COMMAND_BUFFER_SIZE);
  return cx.command_buffer;
}

inline void send_line(Conversion& cx) {
  cx.out.commit(cx.command_buffer.end_line());
  cx.command_buffer.start(nullptr, 0);
}

inline void send_point_line(Conversion& cx, char letter, int32_t x, int32_t y) {
  char* const line = line_space(cx);
  char* p = line;
  *p++ = letter;
  p = put_point(p, x, y);
  *p++ = '\r';
  *p++ = '\n';
  cx.out.commit_drawing(static_cast<size_t>(p - line));
}

}  // namespace kmf2pl
