// M, N, L, T: moves and lines.
#include "conversion/conversion.h"
#include "moves/moves.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

void move_to(Conversion& cx, const MetaRecord& record) {
  cx.state.cur_x = plot_x(cx, field_value(record, 1));
  cx.state.cur_y = plot_y(cx, field_value(record, 2));
  send_point_line(cx, 'M', cx.state.cur_x, cx.state.cur_y);
}

void move_by(Conversion& cx, const MetaRecord& record) {
  // The distance alone is converted: no offset, no view origin.  Each record
  // truncates on its own, so a chain of moves may drift a step per record.
  const int32_t sx = to_steps(field_value(record, 1));
  const int32_t sy = to_steps(field_value(record, 2));
  cx.state.cur_x = wrap_add(cx.state.cur_x, sx);
  cx.state.cur_y = wrap_sub(cx.state.cur_y, sy);
  send_point_line(cx, 'R', sx, -sy);
}

void draw_line(Conversion& cx, const MetaRecord& record) {
  select_pen(cx, cx.state.line_colour);
  send_point_line(cx, 'M', plot_x(cx, field_value(record, 1)), plot_y(cx, field_value(record, 2)));
  send_point_line(cx, 'D', plot_x(cx, field_value(record, 3)), plot_y(cx, field_value(record, 4)));
}

void line_to(Conversion& cx, const MetaRecord& record) {
  // The line starts wherever the pen stands; a pen change goes out after an
  // empty line.
  if (pen_change_needed(cx, cx.state.line_colour)) {
    begin_line(cx);
    send_line(cx);
    select_pen(cx, cx.state.line_colour);
  }
  send_point_line(cx, 'D', plot_x(cx, field_value(record, 1)), plot_y(cx, field_value(record, 2)));
}

}  // namespace kmf2pl
