// C: a whole circle, outlined or filled with concentric circles.
#include "commands/number.h"
#include "commands/packed_line.h"
#include "conversion/conversion.h"
#include "numeric/int_arith.h"
#include "shapes/fill.h"
#include "shapes/shapes.h"

namespace kmf2pl {
namespace {

void send_circle(Conversion& cx, int32_t x, int32_t y, int32_t radius) {
  begin_line(cx).byte('C').point(x, y).comma().number(radius).text(",0,360");
  send_line(cx);
}

// Unlike boxes and polygons, a filled circle takes the fill colour's pen
// whenever that colour is drawn at all, also for the outline that stands
// in for the fill while filling is off.
bool fill_colour_drawn(const Conversion& cx) { return cx.state.fill_colour != WHITE || cx.settings.fill_white; }

// From one pitch inside the radius inward; a filled circle gets no circle
// at its own radius.  The radius is a 16-bit field, so at most 13106
// circles are sent (radius 32767, pitch 1).  Each line is
// "C" x "," y "," radius ",0,360": all but the radius is the same on every
// line, formatted once.
void fill_circle(Conversion& cx, int32_t x, int32_t y, int32_t radius) {
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t smallest = pitch / 2;
  const PackedLine centre =
      PackedLine::join(pack_byte('C') + pack_number(x) + pack_byte(','), PackedLine(pack_number(y) + pack_byte(',')));
  const PackedBytes arc = pack_text(",0,360\r\n", 8);
  send_fill_lines(cx, [&](auto& lines) {
    LineCursor out = lines.cursor();
    for (int32_t ring_radius = radius - pitch; ring_radius >= smallest; ring_radius -= pitch) {
      out.packed(centre).number(ring_radius).packed(arc);
      out = end_fill_line(lines, out);
    }
  });
}

}  // namespace

void draw_circle(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(4);
  if (!is_shape_flag(flag)) return;
  select_shape_pen(cx, flag, fill_colour_drawn(cx));
  const int32_t x = plot_x(cx, field_value(record, 1));
  const int32_t y = plot_y(cx, field_value(record, 2));
  const int32_t radius = to_steps(field_value(record, 3));
  if (drawn_as_outline(cx, flag)) {
    send_circle(cx, x, y, radius);
  } else if (fill_condition(cx)) {
    fill_circle(cx, x, y, radius);
  }
}

}  // namespace kmf2pl
