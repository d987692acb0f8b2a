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

bool finite(SheetPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The whole pixel at or below v, kept within 0 to limit: coordinates far off
// the image stay well-defined.
int pixel_index(double v, int limit) {
  return static_cast<int>(std::floor(std::clamp(v, 0.0, static_cast<double>(limit))));
}

}  // namespace

// Called for every pixel a stroke reaches: kept where the loops can inline
// them.
inline double CapsulePainter::cover_at(double distance) const { return std::min(peak_, radius_ - distance); }

inline void CapsulePainter::ink(uint32_t& pixel, double cover) const {
  // cover lies in 0 to 1 (the caller checked distance < radius): rounded by
  // adding a half.
  const auto weight = static_cast<uint32_t>(cover * 256 + 0.5);
  pixel = weight >= 256 ? ink_ : blend(pixel, ink_, weight);
}

void CapsulePainter::set_pen(Rgb ink, double width_px) {
  end();
  ink_ = pack(ink);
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
  const double inverse_length = 1 / std::sqrt(length2);
  const bool start_cap = !has_direction_;
  const double before_x = a.x - from_.x;
  const double before_y = a.y - from_.y;
  const double r = radius_;
  const int row_first = pixel_index(std::min(a.y, b.y) - r, rows_.height);
  const int row_end = pixel_index(std::max(a.y, b.y) + r + 1, rows_.height);
  for (int row = row_first; row < row_end; ++row) {
    const double qy = row + HALF_PIXEL - a.y;
    // The part of the segment within r of this row, and so the columns.
    double t0 = 0;
    double t1 = 1;
    if (dy != 0) {
      t0 = std::clamp((qy - r) / dy, 0.0, 1.0);
      t1 = std::clamp((qy + r) / dy, 0.0, 1.0);
    } else if (std::abs(qy) >= r) {
      continue;
    }
    double x_low = a.x + std::min(t0 * dx, t1 * dx) - r;
    double x_high = a.x + std::max(t0 * dx, t1 * dx) + r;
    // A slanting segment's body reaches across only where it lies within r
    // of the row: across = (x - a.x) dy - qy dx, which must stay within
    // r * length; the start cap's columns are kept in.
    if (dy != 0) {
      const double reach = r * std::sqrt(length2);
      const double c0 = a.x + (qy * dx - reach) / dy;
      const double c1 = a.x + (qy * dx + reach) / dy;
      x_low = std::max(x_low, std::min({c0, c1, a.x - r}));
      x_high = std::min(x_high, std::max({c0, c1, a.x + r}));
    }
    const int col_first = pixel_index(x_low, rows_.width);
    const int col_end = pixel_index(x_high + 1, rows_.width);
    uint32_t* line = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    // Along and across the segment, both step by a constant from column
    // to column.
    double qx = col_first + HALF_PIXEL - a.x;
    double along = qx * dx + qy * dy;
    double across = qx * dy - qy * dx;
    for (int col = col_first; col < col_end; ++col, qx += 1, along += dx, across += dy) {
      if (along < 0) {
        if (!start_cap && qx * before_x + qy * before_y <= 0) continue;
        const double d2 = qx * qx + qy * qy;
        if (d2 < r * r) ink(line[col], cover_at(std::sqrt(d2)));
      } else if (along <= length2) {
        const double d = std::abs(across) * inverse_length;
        if (d < r) ink(line[col], cover_at(d));
      }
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
  const int row_first = pixel_index(centre.y - r, rows_.height);
  const int row_end = pixel_index(centre.y + r + 1, rows_.height);
  const int col_first = pixel_index(centre.x - r, rows_.width);
  const int col_end = pixel_index(centre.x + r + 1, rows_.width);
  for (int row = row_first; row < row_end; ++row) {
    const double qy = row + HALF_PIXEL - centre.y;
    uint32_t* line = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    for (int col = col_first; col < col_end; ++col) {
      const double qx = col + HALF_PIXEL - centre.x;
      const double d2 = qx * qx + qy * qy;
      if (d2 < r * r && (whole || qx * dx + qy * dy > 0)) ink(line[col], cover_at(std::sqrt(d2)));
    }
  }
}

}  // namespace dxygl
