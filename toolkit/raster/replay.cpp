#include "raster/replay.h"

#include <cmath>

namespace dxygl {
namespace {

constexpr double FULL = 255;

}  // namespace

SheetPoint Replay::on_device(SheetPoint p) const {
  return {to_device_.xx * p.x + to_device_.x0, to_device_.yy * p.y + to_device_.y0};
}

void prepare_sheet_context(cairo_t* cr, double left_mm, double top_mm, double scale) {
  cairo_matrix_t sheet;
  cairo_matrix_init(&sheet, scale, 0, 0, -scale, -left_mm * scale, top_mm * scale);
  cairo_set_matrix(cr, &sheet);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

Replay::Replay(cairo_t* cr, double y_low, double y_high) : cr_(cr), y_low_(y_low), y_high_(y_high) {
  // The pen differs from every recorded one until the first pen op.
  pen_.width_mm = -1;
  cairo_get_matrix(cr_, &to_device_);
  cairo_surface_t* target = cairo_get_target(cr_);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24) {
    cairo_surface_flush(target);
    capsules_.emplace(PixelRows{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)),
                                cairo_image_surface_get_stride(target) / 4, cairo_image_surface_get_width(target),
                                cairo_image_surface_get_height(target)});
  }
}

void Replay::end() {
  stroke_pending();
  to_cairo();
}

void Replay::to_cairo() {
  if (!capsules_drew_) return;
  capsules_->end();
  cairo_surface_mark_dirty(cairo_get_target(cr_));
  capsules_drew_ = false;
}

void Replay::to_capsules() {
  if (!cairo_drew_) return;
  stroke_pending();
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_drew_ = false;
}

void Replay::play(const OpBatch& batch) {
  for (const OpBatch::Op& op : batch.ops) play_op(batch, op);
}

void Replay::play(const OpBatch& batch, std::span<const uint32_t> ops) {
  for (const uint32_t i : ops) play_op(batch, batch.ops[i]);
}

void Replay::play_op(const OpBatch& batch, const OpBatch::Op& op) {
  if (op.kind == OpBatch::Kind::pen) {
    use_pen(batch.pens[op.first]);
    return;
  }
  if (op.y_high < y_low_ || op.y_low > y_high_) return;
  switch (op.kind) {
    case OpBatch::Kind::stroke: stroke(batch, op); break;
    case OpBatch::Kind::dot: dot(batch.points[op.first]); break;
    case OpBatch::Kind::fill: fill(batch, op); break;
    case OpBatch::Kind::pen: break;
  }
}

void Replay::use_pen(const Pen& pen) {
  if (pen == pen_) return;
  stroke_pending();
  pen_ = pen;
  dashed_ = pen.dash_cycle() > 0;
  // The capsule painter draws everything on its image: cairo's pen would
  // go unused, and making its source costs as much as many strokes where
  // the pens take turns on many bands.
  if (capsules_) {
    capsules_->set_pen(pen.ink, pen.width_mm * to_device_.xx);
    return;
  }
  cairo_set_source_rgb(cr_, pen.ink.r / FULL, pen.ink.g / FULL, pen.ink.b / FULL);
  cairo_set_line_width(cr_, pen.width_mm);
  dash_offset_ = 0;
  cairo_set_dash(cr_, pen.dash_mm.data(), dashed_ ? static_cast<int>(pen.dash_mm.size()) : 0, 0);
}

void Replay::stroke_pending() {
  if (pending_ > 0) cairo_stroke(cr_);
  pending_ = 0;
}

// Every polyline of one cairo stroke starts at the same dash offset.
void Replay::use_dash_offset(double offset) {
  if (!dashed_ || offset == dash_offset_) return;
  stroke_pending();
  dash_offset_ = offset;
  cairo_set_dash(cr_, pen_.dash_mm.data(), static_cast<int>(pen_.dash_mm.size()), offset);
}

void Replay::stroke(const OpBatch& batch, const OpBatch::Op& op) {
  const SheetPoint* p = &batch.points[op.first];
  if (capsules_) {
    to_capsules();
    capsules_drew_ = true;
    if (dashed_) {
      dashes(p, op.count, op.dash_offset);
      return;
    }
    SheetPoint device[OpRecorder::PIECE_SEGMENTS + 1];
    for (uint32_t i = 0; i < op.count; ++i) device[i] = on_device(p[i]);
    capsules_->polyline(device, op.count, true);
    return;
  }
  to_cairo();
  cairo_drew_ = true;
  use_dash_offset(op.dash_offset);
  cairo_move_to(cr_, p[0].x, p[0].y);
  for (uint32_t i = 1; i < op.count; ++i) cairo_line_to(cr_, p[i].x, p[i].y);
  pending_ += static_cast<int>(op.count);
  if (pending_ >= STROKE_BATCH_SEGMENTS) stroke_pending();
}

void Replay::enter_pattern(double offset_mm) {
  const std::vector<double>& pattern = pen_.dash_mm;
  double into = std::fmod(offset_mm, pen_.dash_cycle());
  if (!(into >= 0)) into = 0;
  dash_entry_ = 0;
  while (dash_entry_ + 1 < pattern.size() && into >= pattern[dash_entry_]) into -= pattern[dash_entry_++];
  dash_left_ = (pattern[dash_entry_] - into) * to_device_.xx;
}

void Replay::paint_dash(bool continues) {
  capsules_->polyline(dash_points_.data(), static_cast<uint32_t>(dash_points_.size()), continues);
}

// As cairo dashes a path: from the piece's offset into the pattern on,
// each dash a polyline with round ends (a dash of no length a disc), a
// dash that turns a corner joined round.  The last dash of a piece stays
// open, so that the next piece, which starts where it ends and as far
// into the pattern, goes on with it.
void Replay::dashes(const SheetPoint* points, uint32_t count, double offset_mm) {
  const std::vector<double>& pattern = pen_.dash_mm;
  const double scale = to_device_.xx;
  enter_pattern(offset_mm);
  SheetPoint a = on_device(points[0]);
  dash_points_.assign(1, a);
  bool first_dash = true;
  for (uint32_t i = 1; i < count; ++i) {
    const SheetPoint b = on_device(points[i]);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double done = 0;
    // The entries of the pattern that end within this segment.
    while (length - done > dash_left_) {
      done += dash_left_;
      const double t = done / length;
      const SheetPoint at{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (dash_entry_ % 2 == 0) {
        dash_points_.push_back(at);
        paint_dash(first_dash);
        first_dash = false;
      }
      dash_points_.assign(1, at);
      dash_entry_ = (dash_entry_ + 1) % pattern.size();
      dash_left_ = pattern[dash_entry_] * scale;
    }
    dash_left_ -= length - done;
    if (dash_entry_ % 2 == 0) dash_points_.push_back(b);
    a = b;
  }
  if (dash_entry_ % 2 == 0) {
    paint_dash(first_dash);
  } else {
    capsules_->end();
  }
}

// A polyline that goes nowhere is a disc under a round cap; a dot is solid
// whatever the pen's dashes.
void Replay::dot(SheetPoint p) {
  if (capsules_) {
    to_capsules();
    capsules_->dot(on_device(p));
    capsules_drew_ = true;
    return;
  }
  if (dashed_) {
    stroke_pending();
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  cairo_move_to(cr_, p.x, p.y);
  cairo_line_to(cr_, p.x, p.y);
  ++pending_;
  if (dashed_) {
    stroke_pending();
    cairo_set_dash(cr_, pen_.dash_mm.data(), static_cast<int>(pen_.dash_mm.size()), dash_offset_);
  }
}

void Replay::fill(const OpBatch& batch, const OpBatch::Op& op) {
  if (capsules_) {
    to_capsules();
    capsules_drew_ = true;
    fill_points_.clear();
    fill_contours_.clear();
    for (uint32_t c = op.first; c < op.first + op.count; ++c) {
      const OpBatch::Range range = batch.contours[c];
      const auto begin = static_cast<uint32_t>(fill_points_.size());
      for (uint32_t i = range.begin; i < range.end; ++i) fill_points_.push_back(on_device(batch.points[i]));
      fill_contours_.push_back({begin, static_cast<uint32_t>(fill_points_.size())});
    }
    capsules_->fill(fill_points_, fill_contours_);
    return;
  }
  to_cairo();
  cairo_drew_ = true;
  stroke_pending();
  for (uint32_t c = op.first; c < op.first + op.count; ++c) {
    const OpBatch::Range range = batch.contours[c];
    if (range.begin == range.end) continue;
    cairo_move_to(cr_, batch.points[range.begin].x, batch.points[range.begin].y);
    for (uint32_t i = range.begin + 1; i < range.end; ++i) cairo_line_to(cr_, batch.points[i].x, batch.points[i].y);
    cairo_close_path(cr_);
  }
  cairo_fill(cr_);
}

}  // namespace dxygl
