// D: a polygon, outlined as an open path or filled with copies of itself
// shrunk toward the mean of its vertices.
#include <algorithm>

#include "commands/line_cursor.h"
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

// One axis of a ring's point, as the number rule writes it; on an axis in
// range (InRange: the centre and every vertex lie in 0 to 32767, so every
// point does) its digits alone, without the sign and the 16-bit wrap.
template <bool InRange>
void put_coordinate(LineCursor& out, int32_t v) {
  if constexpr (InRange) {
    out.magnitude(v);
  } else {
    out.number(v);
  }
}

// Rings 1 to ring_count - 1, from the outside inward, a line each: "D" and
// the ring's point for every vertex.  Each ring draw begins at the end of
// the previous one, so the pen stays down.
template <bool InRange>
void fill_rings(Conversion& cx, RingAxis& ring_x, RingAxis& ring_y, int n, int32_t ring_count) {
  send_fill_lines(cx, [&](auto& lines) {
    LineCursor out = lines.cursor();
    for (int32_t ring_index = 1; ring_index < ring_count; ++ring_index) {
      out.byte('D');
      for (int i = 1; i <= n; ++i) {
        if (i > 1) out.byte(',');
        put_coordinate<InRange>(out, ring_x.next<InRange>(i, ring_index));
        out.byte(',');
        put_coordinate<InRange>(out, ring_y.next<InRange>(i, ring_index));
      }
      out.crlf();
      out = end_fill_line(lines, out);
    }
  });
}

// The polygon's vertices in plotter steps, 1 to n, and at 0 the mean of
// them, truncated (not the centroid of the area).
struct Vertices {
  int n;
  int32_t x[MAX_POLYGON_VERTICES + 1];
  int32_t y[MAX_POLYGON_VERTICES + 1];
};

void take_vertices(const Conversion& cx, const MetaRecord& record, Vertices& v) {
  int32_t sum_x = 0;
  int32_t sum_y = 0;
  for (int i = 1; i <= v.n; ++i) {
    v.x[i] = plot_x(cx, field_value(record, 2 * i + 1));
    v.y[i] = plot_y(cx, field_value(record, 2 * i + 2));
    sum_x = wrap_add(sum_x, v.x[i]);
    sum_y = wrap_add(sum_y, v.y[i]);
  }
  v.x[0] = trunc_div(sum_x, v.n);
  v.y[0] = trunc_div(sum_y, v.n);
}

// Open: no side from the last vertex back to the first.
void outline_polygon(Conversion& cx, const Vertices& v) {
  send_point_line(cx, 'M', v.x[1], v.y[1]);
  CommandBuffer& line = begin_line(cx).byte('D').point(v.x[2], v.y[2]);
  for (int i = 3; i <= v.n; ++i) line.comma().point(v.x[i], v.y[i]);
  send_line(cx);
}

// The rings: copies of the polygon shrunk toward its centre, one pitch
// apart at the vertex farthest from it along either axis.
void fill_polygon(Conversion& cx, Vertices& v) {
  int64_t reach = 0;
  for (int i = 1; i <= v.n; ++i) reach = std::max({reach, distance(v.x[i], v.x[0]), distance(v.y[i], v.y[0])});
  const int32_t pitch = fill_pitch(cx.settings);
  const int32_t ring_count = static_cast<int32_t>(
      (Extended::from_int(reach) / Extended::from_int(pitch) + Extended::from_double(0.5)).trunc());

  // A polygon within half a pitch of its centre has a ring count of 0; it
  // is taken as 1, so the fill move goes to the centre, as for a polygon
  // within one and a half pitches, and nothing divides by 0.
  const int32_t divisor = std::max(ring_count, 1);
  RingAxis ring_x(v.x, v.n, divisor);
  RingAxis ring_y(v.y, v.n, divisor);
  send_point_line(cx, 'M', ring_x.at(1, 1), ring_y.at(1, 1));

  // Within the record span the reach is at most 24966 steps, and so is the
  // count of ring draws.
  if (!within_record_span(reach)) return;
  if (ring_x.in_range() && ring_y.in_range()) {
    fill_rings<true>(cx, ring_x, ring_y, v.n, ring_count);
  } else {
    fill_rings<false>(cx, ring_x, ring_y, v.n, ring_count);
  }
}

}  // namespace

void draw_polygon(Conversion& cx, const MetaRecord& record) {
  const char flag = record.field_first(2);
  if (!is_shape_flag(flag)) return;
  // A path needs two points: a record with fewer draws nothing and selects
  // no pen.
  Vertices vertices;
  vertices.n = polygon_vertex_count(record);
  if (vertices.n < 2) return;
  // A filled polygon outlined while filling is off gets no pen line: it is
  // drawn with the pen already in the holder.
  select_shape_pen(cx, flag, fill_condition(cx));
  take_vertices(cx, record, vertices);
  if (drawn_as_outline(cx, flag)) {
    outline_polygon(cx, vertices);
  } else if (fill_condition(cx)) {
    fill_polygon(cx, vertices);
  }
}

}  // namespace kmf2pl
