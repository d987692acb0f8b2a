// P: a dot, a stroke out to two metafile units to the right and back.
#include "conversion/conversion.h"
#include "numeric/int_arith.h"
#include "shapes/shapes.h"

namespace kmf2pl {
namespace {

// trunc(v + 0.5) as extended precision computes it, in integers: every
// plotter coordinate lies within +-2^28, so v + 0.5 is exact; truncation
// toward zero then gives v for v >= 0 and v + 1 for v <= -1 (-400 gives
// -399).
constexpr int32_t half_step_up(int32_t v) { return v < 0 ? v + 1 : v; }

}  // namespace

void draw_point(Conversion& cx, const MetaRecord& record) {
  const int32_t x = field_value(record, 1);
  const int32_t dot_x = half_step_up(plot_x(cx, x));
  const int32_t dot_y = half_step_up(plot_y(cx, field_value(record, 2)));
  // The far end is converted on its own and without the half step.
  const int32_t far_x = plot_x(cx, x + 2);

  // No pen line: a point is drawn with whatever pen is in the holder.
  send_point_line(cx, 'M', dot_x, dot_y);
  send_point_line(cx, 'D', far_x, dot_y);
  send_point_line(cx, 'D', dot_x, dot_y);
}

}  // namespace kmf2pl
