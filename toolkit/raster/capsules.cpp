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

// Where a pixel keeps the share of ink it shows over white (PixelRows).
constexpr int SHARE_SHIFT = 24;
// The channels of a pixel within 3 of white.
constexpr uint32_t NEAR_WHITE = 0xFCFCFC;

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
  return down + static_cast<double>(down < v);
}

// The first whole column at or after v, and the last at or before it, kept
// within the row (-1 or width where none is): clamped first, they are the
// ceiling and the floor of a value that truncation rounds correctly.
int first_column(double v, int width) {
  const double kept = std::min(std::max(0.0, v), static_cast<double>(width));
  const int down = static_cast<int>(kept);
  return down + static_cast<int>(down < kept);
}
int last_column(double v, int width) {
  const double kept = std::min(std::max(-1.0, v), static_cast<double>(width - 1));
  return static_cast<int>(kept + 1) - 1;
}

struct Columns {
  int first, last;  // inclusive: none when last < first
};

// The columns of each row of a segment from a along (dx, dy), x from the
// centre of pixel 0: those of its body (0 <= along <= length^2, within the
// pen's reach across it) and those before its start (along < 0, within
// reach of it).  Their ends move by a constant from row to row, so a row
// costs a few multiplications instead of a walk that tests each column.
class SegmentColumns {
 public:
  SegmentColumns(double ax, double dx, double dy, double length, double r, int width)
      : centre_(ax - HALF_PIXEL),
        dx_(dx),
        dy_(dy),
        length2_(length * length),
        reach_(r * length),
        width_(width),
        start_reach_{first_column(centre_ - r, width), last_column(centre_ + r, width)} {
    // A segment within a billionth of upright or level counts as such here:
    // the columns it moves across a row are below rounding.
    const double tiny = 1e-9 * length;
    upright_ = std::abs(dx) <= tiny;
    level_ = std::abs(dy) <= tiny;
    if (!upright_) {
      along_slope_ = dy / dx;
      along_span_ = length2_ / dx;
    }
    if (!level_) {
      across_slope_ = dx / dy;
      across_half_ = reach_ / std::abs(dy);
    }
  }

  // qy: the row's centre less a.y.
  Columns body(double qy) const {
    double low = -1;
    double high = width_;
    if (upright_) {
      const double along = qy * dy_;
      if (along < 0 || along > length2_) high = -2;
    } else {
      const double start = centre_ - qy * along_slope_;
      low = std::min(start, start + along_span_);
      high = std::max(start, start + along_span_);
    }
    if (level_) {
      if (std::abs(qy * dx_) >= reach_) high = -2;
    } else {
      const double middle = centre_ + qy * across_slope_;
      low = std::max(low, middle - across_half_);
      high = std::min(high, middle + across_half_);
    }
    return {first_column(low, width_), last_column(high, width_)};
  }

  // Those of the start's reach that lie before it: the complement of where
  // body() starts, so that no pixel is both.
  Columns before_start(double qy) const {
    Columns c = start_reach_;
    if (upright_) {
      if (!(qy * dy_ < 0)) c.last = -1;
    } else if (dx_ > 0) {
      c.last = std::min(c.last, first_column(centre_ - qy * along_slope_, width_) - 1);
    } else {
      c.first = std::max(c.first, last_column(centre_ - qy * along_slope_, width_) + 1);
    }
    return c;
  }

 private:
  double centre_;  // the start's x, less the half pixel to a column's centre
  double dx_, dy_;
  double length2_;
  double reach_;  // r times the length: the most |across| inks
  int width_;
  Columns start_reach_;  // within r of the start, across
  bool upright_ = false;
  bool level_ = false;
  double along_slope_ = 0, along_span_ = 0;
  double across_slope_ = 0, across_half_ = 0;
};

// The columns of each row of the wedge outside a bend: those past the end
// of the segment before (along it from the turn, > 0), for a segment that
// goes on from one.  A bound to narrow the columns tested, not the test
// itself, which the caller keeps.
class WedgeColumns {
 public:
  WedgeColumns(double ax, double before_x, double before_y, int width)
      : centre_(ax - HALF_PIXEL), before_x_(before_x), before_y_(before_y), width_(width) {
    if (before_x != 0) slope_ = before_y / before_x;
  }

  // qy: the row's centre less the turn's y.
  Columns clip(Columns c, double qy) const {
    const double edge = centre_ - qy * slope_;
    if (before_x_ > 0) {
      c.first = std::max(c.first, first_column(edge, width_));
    } else if (before_x_ < 0) {
      c.last = std::min(c.last, last_column(edge, width_));
    } else if (!(qy * before_y_ > 0)) {
      c.last = -1;
    }
    return c;
  }

 private:
  double centre_;  // the turn's x, less the half pixel to a column's centre
  double before_x_, before_y_;
  int width_;
  double slope_ = 0;
};

}  // namespace

// Called for every pixel a stroke reaches: kept where the loops can inline
// them.
inline double CapsulePainter::cover_at(double distance) const { return std::min(peak_, radius_ - distance); }

// One test of the pixel, where its kind (white, a shade of the ink, another
// ink, the ink in full) would take several that the processor cannot
// foresee on a sheet inked over and over: over a shade of the ink over
// white (white is the shade of 0) the shares join; over anything else the
// ink blends in as cairo's would, which leaves a pixel full of the ink as
// it is and makes a full cover the ink.
template <class Facing>
inline void CapsulePainter::ink(uint32_t& pixel, uint16_t& faced, double cover, Facing facing) {
  // cover lies in 0 to 1 (the caller checked distance < radius): rounded by
  // adding a half.
  const uint32_t weight = std::min<uint32_t>(256, static_cast<uint32_t>(cover * 256 + 0.5));
  const uint16_t faces = facing();
  // The share the pixel says it shows, if it shows it of this ink over
  // white.  A pixel all but white (a trace of another ink's edge) counts as
  // white.
  const uint32_t said = pixel >> SHARE_SHIFT;
  const bool shade = pixel == shades_->shown[said];
  if (!shade && (pixel & NEAR_WHITE) != NEAR_WHITE) {
    pixel = blend(pixel, ink_, weight);
    faced = faces;
    return;
  }
  const uint32_t had = shade ? said : 0;
  // The larger share and the part of the smaller that lies beside it: all
  // of it for edges facing each other, none for edges facing alike.
  const uint32_t larger = std::max(had, weight);
  const uint32_t smaller = std::min(had, weight);
  const int apart = std::clamp(FACING_ONE * FACING_ONE - facing_dot(faced, faces), 0, 2 * FACING_ONE * FACING_ONE);
  const uint32_t beside = smaller * static_cast<uint32_t>(apart) / (2 * FACING_ONE * FACING_ONE);
  pixel = shades_->shown[std::min<uint32_t>(256, larger + beside)];
  faced = weight > had ? faces : faced;
}

CapsulePainter::CapsulePainter(PixelRows rows)
    : rows_(rows), facing_(static_cast<size_t>(std::max(0, rows.width)) * static_cast<size_t>(std::max(0, rows.height))) {
  // Never reallocated, so that shades_ stays valid.
  kept_shades_.reserve(KEPT_SHADES);
  shades_ = &shades_of(ink_);
}

void CapsulePainter::set_pen(Rgb ink, double width_px) {
  end();
  const double half = std::max(0.0, width_px / 2);
  radius_ = half + HALF_PIXEL;
  peak_ = std::clamp(width_px, 0.0, 1.0);
  ink_ = pack(ink);
  shades_ = &shades_of(ink_);
}

const CapsulePainter::Shades& CapsulePainter::shades_of(uint32_t ink) {
  for (const Shades& kept : kept_shades_) {
    if (kept.ink == ink) return kept;
  }
  if (kept_shades_.size() < KEPT_SHADES) return kept_shades_.emplace_back(ink);
  Shades& replaced = kept_shades_[next_kept_];
  next_kept_ = (next_kept_ + 1) % KEPT_SHADES;
  replaced = Shades(ink);
  return replaced;
}

CapsulePainter::Shades::Shades(uint32_t ink_colour) : ink(ink_colour) {
  for (uint32_t share = 0; share < 256; ++share) shown[share] = blend(WHITE_PIXEL, ink, share) | share << SHARE_SHIFT;
  shown[256] = ink;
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
      // The nonzero rule: any winding covers the pixel whole, which is then
      // full of the ink whatever it showed.
      const float cover = std::abs(sum);
      if (cover >= 1.0F) {
        pixels[col] = ink_;
      } else if (cover > 1.0F / 512) {
        ink(pixels[col], faced[col], cover, [] { return uint16_t{0}; });
      }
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
  const SegmentColumns columns(a.x, dx, dy, length, r, rows_.width);
  const WedgeColumns wedge(a.x, before_x, before_y, rows_.width);
  for (int row = row_first; row < row_end; ++row) {
    const double qy = row + HALF_PIXEL - a.y;
    uint32_t* line = rows_.data + static_cast<ptrdiff_t>(row) * rows_.stride;
    uint16_t* faced = facing_.data() + static_cast<ptrdiff_t>(row) * rows_.width;
    // Before the start: only rows within reach of it have such pixels.
    if (std::abs(qy) < r) {
      const Columns cap = start_cap ? columns.before_start(qy) : wedge.clip(columns.before_start(qy), qy);
      for (int col = cap.first; col <= cap.last; ++col) {
        const double qx = col + HALF_PIXEL - a.x;
        if (!start_cap && qx * before_x + qy * before_y <= 0) continue;
        const double d2 = qx * qx + qy * qy;
        if (d2 < r * r) {
          const double d = std::sqrt(d2);
          ink(line[col], faced[col], cover_at(d), [&] { return face_away(qx, qy, d); });
        }
      }
    }
    const Columns body = columns.body(qy);
    // The next row's pixels are a stride away, which the processor's own
    // prefetching does not foresee.
    if (row + 1 < row_end) {
      __builtin_prefetch(line + rows_.stride + body.first, 1);
      __builtin_prefetch(faced + rows_.width + body.first, 1);
    }
    double across = (body.first + HALF_PIXEL - a.x) * dy - qy * dx;
    for (int col = body.first; col <= body.last; ++col, across += dy) {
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
