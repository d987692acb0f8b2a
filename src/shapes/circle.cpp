// C: a whole circle, outlined or filled with concentric circles.
#include <string_view>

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

}  // namespace

void draw_circle(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(4);
  if (flag != FLAG_OUTLINE && flag != FLAG_FILLED) return;

  // Unlike boxes and polygons, a filled circle takes the fill colour's pen
  // whenever that colour is drawn at all, also for the outline that stands
  // in for the fill while filling is off.
  if (flag == FLAG_OUTLINE) {
    select_pen(cx, cx.state.line_colour);
  } else if (cx.state.fill_colour != WHITE || cx.settings.fill_white) {
    select_pen(cx, cx.state.fill_colour);
  }

  const int32_t x = plot_x(cx, field_value(record, 1));
  const int32_t y = plot_y(cx, field_value(record, 2));
  const int32_t radius_steps = to_steps(field_value(record, 3));

  if (flag == FLAG_OUTLINE || outline_in_place_of_fill(cx)) {
    send_circle(cx, x, y, radius_steps);
    return;
  }
  if (!fill_condition(cx)) return;

  // From one pitch inside the radius inward; a filled circle gets no circle
  // at its own radius.  The radius is a 16-bit field, so at most 13106
  // circles follow (radius 32767, pitch 1).
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t smallest = pitch / 2;
  // Each line is "C" x "," y "," radius ",0,360": all but the radius is the
  // same on every line.
  FillPiece centre, arc;
  centre.byte('C').number(x).byte(',').number(y).byte(',');
  for (const char c : std::string_view(",0,360")) arc.byte(c);
  FillLines lines(cx);
  for (int32_t ring_radius = radius_steps - pitch; ring_radius >= smallest; ring_radius -= pitch) {
    char* p = put_piece(lines.line(), centre);
    p = put_number(p, ring_radius);
    p = put_piece(p, arc);
    lines.made(p);
  }
}

}  // namespace kmf2pl
