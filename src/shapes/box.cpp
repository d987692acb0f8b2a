// B: an axis-parallel box, outlined or filled with a meander of strokes
// parallel to the plotter's y axis.
#include "commands/number.h"
#include "conversion/conversion.h"
#include "numeric/int_arith.h"
#include "shapes/fill.h"
#include "shapes/shapes.h"

namespace kmf2pl {
namespace {

// The record's two corners in plotter steps, as given: either may be the
// lower.
struct BoxCorners {
  int32_t x1, y1, x2, y2;
};

// Traced from the record's first corner, whichever corner lies where; both
// lines end with a comma.
void outline_box(Conversion& cx, const BoxCorners& b) {
  begin_line(cx).byte('M').point(b.x1, b.y1).comma();
  send_line(cx);
  begin_line(cx).byte('D').point(b.x2, b.y1).comma().point(b.x2, b.y2).comma().point(b.x1, b.y2).comma()
      .point(b.x1, b.y1).comma();
  send_line(cx);
}

// x as the number rule writes it.  On the sheet (in_range) x lies in 0 to
// 32767, so it goes out as its digits alone, without the sign and the
// 16-bit wrap.
PackedBytes stroke_x_digits(int32_t x, bool in_range) {
  return in_range ? pack_magnitude(static_cast<uint32_t>(x)) : pack_number(x);
}

// The stroke pairs from x_lo to x_hi, a pair per line, rising in x; the
// strokes run from y_lo to y_hi as computed, also when a box lower than two
// pitches reverses them.  Each line is
//
//     "D" x ",y_lo," x ",y_hi," x' ",y_hi," x' ",y_lo"    (x' = x + pitch)
//
// whose y pieces are the same on every line: formatted once, and each x
// once, in a register, and stored twice.  Within the record span x stays
// below x_hi + 2 * pitch, far from the 32-bit limit, and at most 13107
// lines are sent (pitch 1).
void fill_strokes(Conversion& cx, int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi, int32_t pitch) {
  const PackedBytes to_lo = pack_byte(',') + pack_number(y_lo) + pack_byte(',');
  const PackedBytes to_hi = pack_byte(',') + pack_number(y_hi) + pack_byte(',');
  const PackedBytes end_lo = pack_byte(',') + pack_number(y_lo);
  const bool in_range = x_lo >= 0 && int64_t{x_hi} + pitch <= INT16_MAX;
  send_fill_lines(cx, [&](auto& lines) {
    LineCursor out = lines.cursor();
    for (int32_t x = x_lo; x <= x_hi; x += 2 * pitch) {
      const PackedBytes stroke = stroke_x_digits(x, in_range);
      const PackedBytes back = stroke_x_digits(x + pitch, in_range);
      out.byte('D').packed(stroke).packed(to_lo).packed(stroke).packed(to_hi);
      out.packed(back).packed(to_hi).packed(back).packed(end_lo).crlf();
      out = end_fill_line(lines, out);
    }
  });
}

// One pitch inside the box's sides: the fill move, then the strokes.
void fill_box(Conversion& cx, const BoxCorners& b) {
  // Plotter coordinates lie within +-214748364 and the pitch within 32767,
  // so these sums cannot overflow.
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t x_lo = (b.x1 <= b.x2 ? b.x1 : b.x2) + pitch;
  const int32_t x_hi = (b.x1 <= b.x2 ? b.x2 : b.x1) - pitch;
  const int32_t y_lo = (b.y1 <= b.y2 ? b.y1 : b.y2) + pitch;
  const int32_t y_hi = (b.y1 <= b.y2 ? b.y2 : b.y1) - pitch;
  // Sent even when no stroke follows.
  send_point_line(cx, 'M', x_lo, y_lo);
  if (within_record_span(int64_t{b.x2} - b.x1)) fill_strokes(cx, x_lo, x_hi, y_lo, y_hi, pitch);
}

}  // namespace

void draw_box(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(5);
  if (!is_shape_flag(flag)) return;
  // A filled box outlined while filling is off gets no pen line: it is drawn
  // with the pen already in the holder.
  select_shape_pen(cx, flag, fill_condition(cx));
  const BoxCorners box{plot_x(cx, field_value(record, 1)), plot_y(cx, field_value(record, 2)),
                       plot_x(cx, field_value(record, 3)), plot_y(cx, field_value(record, 4))};
  if (drawn_as_outline(cx, flag)) {
    outline_box(cx, box);
  } else if (fill_condition(cx)) {
    fill_box(cx, box);
  }
}

}  // namespace kmf2pl
