/*
 * Maps metafile points to plotter steps and sends a J line only when the wanted colour differs
 * from the remembered pen_colour.
 */
#include "metafile/command.h"

#include <cstring>

#include "metafile/conversion.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

int32_t plot_x(const Conversion& cx, int32_t x) {
  return to_steps(wrap_add(wrap_add(cx.settings.x_offset, cx.state.view_x), x));
}

// Y is subtracted, so the axis flips: offset 1000, view 200 and y 300 give to_steps 500.
int32_t plot_y(const Conversion& cx, int32_t y) {
  return to_steps(wrap_sub(wrap_sub(cx.settings.y_offset, cx.state.view_y), y));
}

namespace {

bool has_pen(int32_t c) { return c >= 0 && c < COLOUR_COUNT; }

}  // namespace

bool pen_change_needed(const Conversion& cx, int32_t c) {
  return has_pen(c) && cx.state.pen_colour != c;
}

bool select_pen(Conversion& cx, int32_t c) {
  if (!pen_change_needed(cx, c)) return false;
  cx.state.pen_colour = c;
  // The check above keeps negative c from becoming a huge index.
  begin_line(cx).byte('J').number(cx.settings.pen_table[static_cast<size_t>(c)]);
  send_line(cx);
  return true;
}

}  // namespace kmf2pl
