// The pen selection every drawing record makes.
#include "conversion/conversion.h"

namespace kmf2pl {

bool select_pen(Conversion& cx, int32_t c) {
  if (!pen_change_needed(cx, c)) return false;
  cx.state.pen_colour = c;
  begin_line(cx).byte('J').number(cx.settings.pen_table[static_cast<size_t>(c)]);
  send_line(cx);
  return true;
}

}  // namespace kmf2pl
