#include "commands/command_buffer.h"

#include <cstring>

#include "conversion/conversion.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

bool select_pen(Conversion& cx, int32_t c) {
  if (!pen_change_needed(cx, c)) return false;
  cx.state.pen_colour = c;
  begin_line(cx).byte('J').number(cx.settings.pen_table[static_cast<size_t>(c)]);
  send_line(cx);
  return true;
}

}  // namespace kmf2pl
