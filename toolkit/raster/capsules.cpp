#include "raster/capsules.h"

#include <algorithm>
#include <cmath>

namespace dxygl {
namespace {

constexpr double HALF_PIXEL = 0.5;

uint32_t pack(Rgb c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; }

// c + (ink - c) * weight / 256 for each channel, red and blue side by side
// in one word: each product stays below 2^16, so the channels never meet.
uint32_t blend(uint32_t pixel, uint32_t ink, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t rb = ((pixel & 0xFF00FF) * keep + (ink & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
  const uint32_t g = ((pixel & 0x00FF00) * keep + (ink & 0x00FF00) * weight) >> 8 & 0x00FF00;
  return rb | g;
}

constexpr uint32_t WHITE = 0xFFFFFF;

constexpr uint32_t NOT_THE_INK = 257;

// No channel apart by more than the blend's rounding.
bool close_colours(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > 2 || d < -2) return false;
  }
  return true;
}

// Which way an edge faces: a unit vector's x and y, each in 127ths, in the
// low and the high byte.
constexpr int FACING_ONE = 127;

uint16_t face(double x, double y) {
  // v lies in -1 to 1: rounded by adding a half once it is made positive.
  const auto byte = [](double v) {
    return static_cast<uint16_t>(static_cast<uint8_t>(static_cast<int>(v * FACING_ONE + FACING_ONE + 0.5) - FACING_ONE));
  };
  return static_cast<uint16_t>(byte(x) | byte(y) << 8);
}

int facing_dot(uint16_t a, uint16_t b) {
  return static_cast<int8_t>(a & 0xFF) * static_cast<int8_t>(b & 0xFF) +
         static_cast<int8_t>(a >> 8) * static_cast<int8_t>(b >> 8);
}

// Away from a point at the distance d (0: not known).
uint16_t face_away(double qx, double qy, double d) {
  if (!(d > 0)) return 0;
  const double inverse = 1 / d;
  return face(qx * inverse, qy * inverse);
}

bool finite(SheetPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The whole pixel at or below v, kept within 0 to limit: coordinates far off
// the image stay well-defined.  Once clamped, v is 0 or more, where
// truncation is the floor (and far cheaper on processors without a
// rounding instruction, which a portable build may not use).
int pixel_index(double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); }

// floor and ceil of a value known to lie in 0 to an image's side: there
// truncation is the floor, the same number that std::floor gives, without
// the instructions that stand in for a rounding instruction where the
// build may not use one (some thirty for each).
double floor_of_small(double v) { return static_cast<int>(v); }
double ceil_of_small(double v) {
  const double down = floor_of_small(v);
  return down < v ? down + 1 : down;
}

}  // namespace

// Called for every pixel a stroke reaches: kept where the loops can inline
// them.
inline double CapsulePainter::cover_at(double distance) const { return std::min(peak_, radius_ - distance); }

inline uint32_t CapsulePainter::share_of_ink(uint32_t pixel) const {
  if (key_span_ == 0) return NOT_THE_INK;
  const uint32_t share = ((255 - (pixel >> key_shift_ & 0xFF)) * key_scale_ + (1 << 15)) >> 16;
  return share <= 256 && close_colours(blend(WHITE, ink_, share), pixel) ? share : NOT_THE_INK;
}

// facing() is asked only for a pixel that the ink does not cover whole.
template <class Facing>
inline void CapsulePainter::ink(uint32_t& pixel, uint16_t& faced, double cover, Facing facing) {
  // A pixel full of the ink stays so.
  if (pixel == ink_) return;
  // cover lies in 0 to 1 (the caller checked distance < radius): rounded by
  // adding a half.
  const auto weight = static_cast<uint32_t>(cover * 256 + 0.5);
  if (weight >= 256) {
    pixel = ink_;
    return;
  }
  const uint32_t had = pixel == WHITE ? 0 : share_of_ink(pixel);
  const uint16_t faces = facing();
  if (had == 0 || had == NOT_THE_INK) {
    pixel = blend(pixel, ink_, weight);
    faced = faces;
    return;
  }
  // The larger share and the part of the smaller that lies beside it: all
  // of it for edges facing each other, none for edges facing alike.
  const uint32_t larger = std::max(had, weight);
  const uint32_t smaller = std::min(had, weight);
  const int apart = std::clamp(FACING_ONE * FACING_ONE - facing_dot(faced, faces), 0, 2 * FACING_ONE * FACING_ONE);
  const uint32_t beside = smaller * static_cast<uint32_t>(apart) / (2 * FACING_ONE * FACING_ONE);
  pixel = blend(WHITE, ink_, std::min<uint32_t>(256, larger + beside));
  if (weight > had) faced = faces;
}

CapsulePainter::CapsulePainter(PixelRows rows)
    : rows_(rows), facing_(static_cast<size_t>(std::max(0, rows.width)) * static_cast<size_t>(std::max(0, rows.height))) {}

void CapsulePainter::set_pen(Rgb ink, double width_px) {
  end();
  ink_ = pack(ink);
  key_span_ = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t span = 255 - (ink_ >> shift & 0xFF);
    if (span > key_span_) {
      key_span_ = span;
      key_scale_ = (256u << 16) / span;
      key_shift_ = shift;
    }
  }
  const double half = std::max(0.0, width_px / 2);
  radius_ = half + HALF_PIXEL;
  peak_ = std::clamp(width_px, 0.0, 1.0);
}

void CapsulePainter::polyline(const SheetPoint* points, uint32_t count, bool continues) {
  if (count == 0) return;
  if (!continues || !open_ || !(points[0] == last_)) {
    end();
    open_ = true;
    has_direction_ = false;
    last_ = points[0];
  }
  for (uint32_t i = 1; i < count; ++i) segment(last_, points[i]);
}

// Each edge adds, in every pixel of each row it crosses, the signed share
// of the row's height it spans times the part of the pixel right of it,
// and the rest of that share to the pixel after: summed along the row from
// the left, the areas are how much of each pixel the contours' winding
// covers (the accumulation of font-rs and stb_truetype).  x is kept within
// the columns of the fill's area (those of the image that its contours
// reach), which keeps what an edge left of them adds to the pixels right
// of it, and leaves out what lies right of every pixel.
void CapsulePainter::accumulate(SheetPoint a, SheetPoint b) {
  if (a.y == b.y || !finite(a) || !finite(b)) return;
  const double direction = a.y < b.y ? 1 : -1;
  if (b.y < a.y) std::swap(a, b);
  const double dxdy = (b.x - a.x) / (b.y - a.y);
  const int row_first = pixel_index(a.y, rows_.height);
  const int row_end = static_cast<int>(ceil_of_small(std::clamp(b.y, 0.0, static_cast<double>(rows_.height))));
  const double left = area_left_;
  const double right = area_left_ + area_width_ - 2;
  for (int row = row_first; row < row_end; ++row) {
    const double top = std::max<double>(row, a.y);
    const double bottom = std::min<double>(row + 1, b.y);
    const double from = std::clamp(a.x + (top - a.y) * dxdy, left, right) - left;
    const double to = std::clamp(a.x + (bottom - a.y) * dxdy, left, right) - left;
    const double d = (bottom - top) * direction;
    float* line = area_.data() + static_cast<ptrdiff_t>(row - area_top_) * area_width_;
    const double x0 = std::min(from, to);
    const double x1 = std::max(from, to);
    // Both lie in 0 to the area's width.
    const double x0_floor = floor_of_small(x0);
    const double x1_ceil = ceil_of_small(x1);
    const auto i0 = static_cast<int>(x0_floor);
    const auto i1 = static_cast<int>(x1_ceil);
    if (i1 <= i0 + 1) {
      const double middle = 0.5 * (from + to) - x0_floor;
      line[i0] += static_cast<float>(d - d * middle);
      line[i0 + 1] += static_cast<float>(d * middle);
      continue;
    }
    const double s = 1 / (x1 - x0);
    const double x0_part = x0 - x0_floor;
    const double first = 0.5 * s * (1 - x0_part) * (1 - x0_part);
    const double x1_part = x1 - x1_ceil + 1;
    const double last = 0.5 * s * x1_part * x1_part;
    line[i0] += static_cast<float>(d * first);
    if (i1 == i0 + 2) {
      line[i0 + 1] += static_cast<float>(d * (1 - first - last));
    } else {
      const double second = s * (1.5 - x0_part);
      line[i0 + 1] += static_cast<float>(d * (second - first));
      for (int col = i0 + 2; col < i1 - 1; ++col) line[col] += static_cast<float>(d * s);
      const double before_last = second + (i1 - i0 - 3) * s;
      line[i1 - 1] += static_cast<float>(d * (1 - before_last - last));
    }
    line[i1] += static_cast<float>(d * last);
  }
}

void CapsulePainter::fill(std::span<const SheetPoint> points, std::span<const OpBatch::Range> contours) {
  end();
  double top = HUGE_VAL;
  double bottom = -HUGE_VAL;
  double low_x = HUGE_VAL;
  double high_x = -HUGE_VAL;
  for (const SheetPoint& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    low_x = std::min(low_x, p.x);
    high_x = std::max(high_x, p.x);
  }
  area_top_ = pixel_index(top, rows_.height);
  const int row_end = std::min(rows_.height, pixel_index(bottom, rows_.height) + 1);
  area_left_ = pixel_index(low_x, rows_.width);
  const int col_end = std::min(rows_.width, pixel_index(high_x, rows_.width) + 1);
  if (row_end <= area_top_ || col_end <= area_left_) return;
  // A column either side for what the edges add past the last pixel.
  area_width_ = col_end - area_left_ + 2;
  area_.assign(static_cast<size_t>(row_end - area_top_) * static_cast<size_t>(area_width_), 0.0F);
  for (const OpBatch::Range& contour : contours) {
    for (uint32_t i = contour.begin; i < contour.end; ++i) {
      accumulate(points[i], points[i + 1 < contour.end ? i + 1 : contour.begin]);
    }
  }
  for (int row = area_top_; row < row_end; ++row) {
    const float* line = area_.data() + static_cast<ptrdiff_t>(row - area_top_) * area_width_;
    uint32_t* pixels = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    uint16_t* faced = facing_.data() + static_cast<ptrdiff_t>(row) * rows_.width;
    float sum = 0;
    for (int col = area_left_; col < col_end; ++col) {
      sum += line[col - area_left_];
      // The nonzero rule: any winding covers the pixel whole.
      const float cover = std::min(1.0F, std::abs(sum));
      if (cover > 1.0F / 512) ink(pixels[col], faced[col], cover, [] { return uint16_t{0}; });
    }
  }
}

void CapsulePainter::dot(SheetPoint p) {
  end();
  round_end(p, 0, 0);
}

void CapsulePainter::end() {
  if (!open_) return;
  open_ = false;
  // A polyline that never moved is a dot, as under cairo's round cap.
  if (has_direction_) {
    round_end(last_, last_.x - from_.x, last_.y - from_.y);
  } else {
    round_end(last_, 0, 0);
  }
}

// Inks the pixels whose nearest point of the path lies on the segment's
// inside (0 < t < 1 along it), and, before its start, those that no
// segment before it covers: all of them at the polyline's start, else the
// wedge outside the bend.  What lies past its end is left to the next
// segment, or to the end cap.
void CapsulePainter::segment(SheetPoint a, SheetPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0 || !finite(a) || !finite(b)) {
    last_ = b;
    return;
  }
  // A segment wholly above or below these rows (a band's) inks none of
  // them; it still turns the polyline.
  if (std::max(a.y, b.y) + radius_ < 0 || std::min(a.y, b.y) - radius_ > rows_.height) {
    has_direction_ = true;
    from_ = a;
    last_ = b;
    return;
  }
  const double length = std::sqrt(length2);
  const double inverse_length = 1 / length;
  // across > 0: the pixel lies to the left of the way from a to b, y down.
  const uint16_t facing_left = face(dy * inverse_length, -dx * inverse_length);
  const uint16_t facing_right = face(-dy * inverse_length, dx * inverse_length);
  const bool start_cap = !has_direction_;
  const double before_x = a.x - from_.x;
  const double before_y = a.y - from_.y;
  const double r = radius_;
  // The rows of the part of the segment that lies within reach of the
  // image's columns: a plot that runs far off the sheet costs no row loop.
  double t_low = 0;
  double t_high = 1;
  if (std::min(a.x, b.x) - r >= 0 && std::max(a.x, b.x) + r <= rows_.width) {
    // All within reach of the columns: no division needed.
  } else if (dx != 0) {
    const double left = (-r - a.x) / dx;
    const double right = (rows_.width + r - a.x) / dx;
    t_low = std::max(0.0, std::min(left, right));
    t_high = std::min(1.0, std::max(left, right));
  } else if (a.x < -r || a.x > rows_.width + r) {
    t_high = -1;
  }
  int row_first = 0;
  int row_end = 0;
  if (t_low <= t_high) {
    row_first = pixel_index(a.y + std::min(t_low * dy, t_high * dy) - r + HALF_PIXEL, rows_.height);
    row_end = pixel_index(a.y + std::max(t_low * dy, t_high * dy) + r + HALF_PIXEL, rows_.height);
  }
  const double inverse_dy = dy != 0 ? 1 / dy : 0;
  const double reach = r * length;
  for (int row = row_first; row < row_end; ++row) {
    const double qy = row + HALF_PIXEL - a.y;
    // The part of the segment within r of this row, and so the columns.
    double t0 = 0;
    double t1 = 1;
    if (dy != 0) {
      t0 = std::clamp((qy - r) * inverse_dy, 0.0, 1.0);
      t1 = std::clamp((qy + r) * inverse_dy, 0.0, 1.0);
    } else if (std::abs(qy) >= r) {
      continue;
    }
    double x_low = a.x + std::min(t0 * dx, t1 * dx) - r;
    double x_high = a.x + std::max(t0 * dx, t1 * dx) + r;
    // A slanting segment's body reaches across only where it lies within r
    // of the row: across = (x - a.x) dy - qy dx, which must stay within
    // r * length; the start cap's columns are kept in.
    if (dy != 0) {
      const double c0 = a.x + (qy * dx - reach) * inverse_dy;
      const double c1 = a.x + (qy * dx + reach) * inverse_dy;
      x_low = std::max(x_low, std::min({c0, c1, a.x - r}));
      x_high = std::min(x_high, std::max({c0, c1, a.x + r}));
    }
    const int col_first = pixel_index(x_low + HALF_PIXEL, rows_.width);
    const int col_end = pixel_index(x_high + HALF_PIXEL, rows_.width);
    if (col_end <= col_first) continue;
    uint32_t* line = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    uint16_t* faced = facing_.data() + static_cast<ptrdiff_t>(row) * rows_.width;
    // The columns in the order in which `along` grows: first those before
    // the start, then the body; those past the end are the next segment's.
    // Along and across both step by a constant from column to column.
    const int step = dx < 0 ? -1 : 1;
    const int stop = step > 0 ? col_end : col_first - 1;
    int col = step > 0 ? col_first : col_end - 1;
    double qx = col + HALF_PIXEL - a.x;
    double along = qx * dx + qy * dy;
    double across = qx * dy - qy * dx;
    const double along_step = step * dx;
    const double across_step = step * dy;
    for (; col != stop && along < 0; col += step, qx += step, along += along_step, across += across_step) {
      if (!start_cap && qx * before_x + qy * before_y <= 0) continue;
      const double d2 = qx * qx + qy * qy;
      if (d2 < r * r) {
        const double d = std::sqrt(d2);
        ink(line[col], faced[col], cover_at(d), [&] { return face_away(qx, qy, d); });
      }
    }
    for (; col != stop && along <= length2; col += step, along += along_step, across += across_step) {
      const double d = std::abs(across) * inverse_length;
      if (d < r) ink(line[col], faced[col], cover_at(d), [&] { return across < 0 ? facing_right : facing_left; });
    }
  }
  has_direction_ = true;
  from_ = a;
  last_ = b;
}

// The pixels within reach of a point; with a direction, only those past it
// that way: the end cap of a segment that ends there.
void CapsulePainter::round_end(SheetPoint centre, double dx, double dy) {
  if (!finite(centre)) return;
  const bool whole = dx == 0 && dy == 0;
  const double r = radius_;
  const int row_first = pixel_index(centre.y - r + HALF_PIXEL, rows_.height);
  const int row_end = pixel_index(centre.y + r + HALF_PIXEL, rows_.height);
  const int col_first = pixel_index(centre.x - r + HALF_PIXEL, rows_.width);
  const int col_end = pixel_index(centre.x + r + HALF_PIXEL, rows_.width);
  for (int row = row_first; row < row_end; ++row) {
    const double qy = row + HALF_PIXEL - centre.y;
    uint32_t* line = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    uint16_t* faced = facing_.data() + static_cast<ptrdiff_t>(row) * rows_.width;
    for (int col = col_first; col < col_end; ++col) {
      const double qx = col + HALF_PIXEL - centre.x;
      const double d2 = qx * qx + qy * qy;
      if (d2 < r * r && (whole || qx * dx + qy * dy > 0)) {
        const double d = std::sqrt(d2);
        ink(line[col], faced[col], cover_at(d), [&] { return face_away(qx, qy, d); });
      }
    }
  }
}

}  // namespace dxygl
