// B: an axis-parallel box, outlined or filled with a meander of strokes
// parallel to the plotter's y axis.
#include "conversion/conversion.h"
#include "numeric/int_arith.h"
#include "shapes/fill.h"
#include "shapes/shapes.h"

namespace kmf2pl {

void draw_box(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(5);
  if (flag != FLAG_OUTLINE && flag != FLAG_FILLED) return;

  // A filled box outlined while filling is off gets no pen line: it is drawn
  // with the pen already in the holder.
  if (flag == FLAG_OUTLINE) {
    select_pen(cx, cx.state.line_colour);
  } else if (fill_condition(cx)) {
    select_pen(cx, cx.state.fill_colour);
  }

  const int32_t x1 = plot_x(cx, field_value(record, 1));
  const int32_t y1 = plot_y(cx, field_value(record, 2));
  const int32_t x2 = plot_x(cx, field_value(record, 3));
  const int32_t y2 = plot_y(cx, field_value(record, 4));

  if (flag == FLAG_OUTLINE || outline_in_place_of_fill(cx)) {
    // Traced from the record's first corner, whichever corner lies where;
    // both lines end with a comma.
    begin_line(cx).byte('M').point(x1, y1).comma();
    send_line(cx);
    begin_line(cx).byte('D').point(x2, y1).comma().point(x2, y2).comma().point(x1, y2).comma()
        .point(x1, y1).comma();
    send_line(cx);
    return;
  }
  if (!fill_condition(cx)) return;

  // Plotter coordinates lie within +-214748364 and the pitch within 32767,
  // so these sums cannot overflow.
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t x_lo = (x1 <= x2 ? x1 : x2) + pitch;
  const int32_t x_hi = (x1 <= x2 ? x2 : x1) - pitch;
  const int32_t y_lo = (y1 <= y2 ? y1 : y2) + pitch;
  const int32_t y_hi = (y1 <= y2 ? y2 : y1) - pitch;

  // Sent even when no stroke follows.
  send_point_line(cx, 'M', x_lo, y_lo);

  // A pair of strokes per line, rising in x; the strokes run from y_lo to
  // y_hi as computed, also when a box lower than two pitches reverses them.
  // Within the record span stroke_x stays below x_hi + 2 * pitch, far from
  // the 32-bit limit, and at most 13107 lines follow (pitch 1).
  if (!within_record_span(int64_t{x2} - x1)) return;
  // Each line is "D" x ",y_lo," x ",y_hi," x' ",y_hi," x' ",y_lo": the y
  // pieces are the same on every line, and each x is formatted once, in a
  // register, and stored twice.
  FillPiece to_lo, to_hi, end_lo;
  to_lo.byte(',').number(y_lo).byte(',');
  to_hi.byte(',').number(y_hi).byte(',');
  end_lo.byte(',').number(y_lo);
  FillLines lines(cx);
  // On the sheet, every stroke's x lies in 0 to 32767: no sign, no wrap.
  const bool in_range = x_lo >= 0 && int64_t{x_hi} + pitch <= INT16_MAX;
  for (int32_t stroke_x = x_lo; stroke_x <= x_hi; stroke_x += 2 * pitch) {
    const uint32_t m = static_cast<uint32_t>(stroke_x);
    const PackedBytes stroke = in_range ? pack_magnitude(m) : pack_number(stroke_x);
    const PackedBytes back = in_range ? pack_magnitude(m + static_cast<uint32_t>(pitch)) : pack_number(stroke_x + pitch);
    char* p = put_byte(lines.line(), 'D');
    p = store_packed(p, stroke);
    p = put_piece(p, to_lo);
    p = store_packed(p, stroke);
    p = put_piece(p, to_hi);
    p = store_packed(p, back);
    p = put_piece(p, to_hi);
    p = store_packed(p, back);
    p = put_piece(p, end_lo);
    lines.made(p);
  }
}

}  // namespace kmf2pl
