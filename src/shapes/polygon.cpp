// D: a polygon, outlined as an open path or filled with copies of itself
// shrunk toward the mean of its vertices.
#include <algorithm>

#include "conversion/conversion.h"
#include "numeric/extended.h"
#include "numeric/int_arith.h"
#include "shapes/fill.h"
#include "shapes/polygon_rings.h"
#include "shapes/shapes.h"

namespace kmf2pl {
namespace {

// The vertices to draw: the count in field 1, limited to the lists' 21 and
// to the vertices whose x and y fields the record actually carries (vertex i
// lies in fields 2i + 1 and 2i + 2).  Vertices past either limit are left
// out, the rest are drawn as given.
int polygon_vertex_count(const MetaRecord& record) {
  const int carried = std::max(0, (record.field_count - 3) / 2);
  return std::clamp<int>(field_value(record, 1), 0, std::min(MAX_POLYGON_VERTICES, carried));
}

int64_t distance(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return d < 0 ? -d : d;
}

// The ring draws of a filled polygon of n vertices; on axes in range
// (InRange) the points are written without sign or wrap.
template <bool InRange>
void draw_rings(Conversion& cx, RingAxis& ring_x, RingAxis& ring_y, int n, int32_t ring_count) {
  const auto put = [](char* p, int32_t v) {
    return InRange ? store_magnitude(p, static_cast<uint32_t>(v)) : put_number(p, v);
  };
  FillLines lines(cx);
  for (int32_t ring_index = 1; ring_index < ring_count; ++ring_index) {
    char* p = put_byte(lines.line(), 'D');
    for (int i = 1; i <= n; ++i) {
      if (i > 1) p = put_byte(p, ',');
      p = put(p, ring_x.next<InRange>(i, ring_index));
      p = put_byte(p, ',');
      p = put(p, ring_y.next<InRange>(i, ring_index));
    }
    lines.made(p);
  }
}

}  // namespace

void draw_polygon(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(2);
  if (flag != FLAG_OUTLINE && flag != FLAG_FILLED) return;
  // A path needs two points: a record with fewer draws nothing and selects
  // no pen.
  const int n = polygon_vertex_count(record);
  if (n < 2) return;

  // A filled polygon outlined while filling is off gets no pen line: it is
  // drawn with the pen already in the holder.
  if (flag == FLAG_OUTLINE) {
    select_pen(cx, cx.state.line_colour);
  } else if (fill_condition(cx)) {
    select_pen(cx, cx.state.fill_colour);
  }

  int32_t vertex_x[MAX_POLYGON_VERTICES + 1];
  int32_t vertex_y[MAX_POLYGON_VERTICES + 1];
  int32_t sum_x = 0;
  int32_t sum_y = 0;
  for (int i = 1; i <= n; ++i) {
    vertex_x[i] = plot_x(cx, field_value(record, 2 * i + 1));
    vertex_y[i] = plot_y(cx, field_value(record, 2 * i + 2));
    sum_x = wrap_add(sum_x, vertex_x[i]);
    sum_y = wrap_add(sum_y, vertex_y[i]);
  }
  // The mean of the vertices, truncated; not the centroid of the area.
  vertex_x[0] = trunc_div(sum_x, n);
  vertex_y[0] = trunc_div(sum_y, n);

  if (flag == FLAG_OUTLINE || outline_in_place_of_fill(cx)) {
    // Open: no side from the last vertex back to the first.
    send_point_line(cx, 'M', vertex_x[1], vertex_y[1]);
    CommandBuffer& line = begin_line(cx).byte('D').point(vertex_x[2], vertex_y[2]);
    for (int i = 3; i <= n; ++i) line.comma().point(vertex_x[i], vertex_y[i]);
    send_line(cx);
    return;
  }
  if (!fill_condition(cx)) return;

  int64_t reach = 0;
  for (int i = 1; i <= n; ++i) {
    reach = std::max({reach, distance(vertex_x[i], vertex_x[0]), distance(vertex_y[i], vertex_y[0])});
  }
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t ring_count = static_cast<int32_t>(
      (Extended::from_int(reach) / Extended::from_int(pitch) + Extended::from_double(0.5)).trunc());

  // A polygon within half a pitch of its centre has a ring count of 0; it
  // is taken as 1, so the fill move goes to the centre, as for a polygon
  // within one and a half pitches, and nothing divides by 0.
  const int32_t divisor = std::max(ring_count, 1);
  RingAxis ring_x(vertex_x, n, divisor);
  RingAxis ring_y(vertex_y, n, divisor);

  send_point_line(cx, 'M', ring_x.at(1, 1), ring_y.at(1, 1));

  // Rings 1 to ring_count - 1, from the outside inward; each ring draw
  // begins at the end of the previous one, so the pen stays down.  Within
  // the record span the reach is at most 24966 steps, and so is the count
  // of ring draws.
  if (!within_record_span(reach)) return;
  if (ring_x.in_range() && ring_y.in_range()) {
    // The usual polygon, on the sheet: no sign and no wrap to 16 bits.
    draw_rings<true>(cx, ring_x, ring_y, n, ring_count);
  } else {
    draw_rings<false>(cx, ring_x, ring_y, n, ring_count);
  }
}

}  // namespace kmf2pl
