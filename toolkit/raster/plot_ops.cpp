/*
 * Appends pens, strokes, dots and fills to one growing batch, each op holding an index into the
 * batch's shared arrays. An op is extended through ops.back(), so set_pen(), dot() and
 * begin_fill() close the open stroke piece before they add theirs. take() hands the batch out and
 * starts another; when its last holder drops it, its deleter offers it to the spares that
 * next_batch() draws on.
 */
#include "raster/plot_ops.h"

#include <algorithm>
#include <cmath>

namespace dxygl {

double Pen::dash_cycle() const {
  double cycle = 0;
  for (double d : dash_mm) {
    // Written as a negation so that NaN is refused too.
    if (!(d >= 0)) return 0;
    cycle += d;
  }
  return cycle > 0 && std::isfinite(cycle) ? cycle : 0;
}

OpRecorder::OpRecorder() : batch_(next_batch()) { set_pen(Pen{}); }

std::shared_ptr<OpBatch> OpRecorder::next_batch() {
  std::unique_ptr<OpBatch> batch;
  {
    const std::lock_guard lock(spares_->mutex);
    if (!spares_->batches.empty()) {
      batch = std::move(spares_->batches.back());
      spares_->batches.pop_back();
    }
  }
  if (batch) {
    batch->ops.clear();
    batch->points.clear();
    batch->contours.clear();
    batch->pens.clear();
    batch->segments = 0;
  } else {
    batch = std::make_unique<OpBatch>();
  }
  // The deleter shares ownership of the spares, so a batch may outlive its recorder. As owned is
  // declared before the lock, a surplus batch is freed after the mutex is released.
  return {batch.release(), [spares = spares_](OpBatch* done) {
            std::unique_ptr<OpBatch> owned(done);
            const std::lock_guard lock(spares->mutex);
            if (spares->batches.size() < Spares::KEPT) spares->batches.push_back(std::move(owned));
          }};
}

void OpRecorder::set_pen(const Pen& pen) {
  close_piece();
  // With no pens yet the batch is new and needs its pen op even for an unchanged pen.
  if (!batch_->pens.empty() && pen == pen_) return;
  pen_ = pen;
  dash_cycle_ = pen.dash_cycle();
  polyline_length_ = 0;
  batch_->ops.push_back({OpBatch::Kind::pen, static_cast<uint32_t>(batch_->pens.size()), 1, 0, 0, 0});
  batch_->pens.push_back(pen);
}

// A piece starts where the pen stands, as far into the dash pattern as the
// polyline has come.
void OpRecorder::open_piece() {
  OpBatch& b = *batch_;
  // With a cycle of 3 mm and 7.5 mm drawn, the piece starts 1.5 mm into the pattern.
  const double offset = dash_cycle_ > 0 ? std::fmod(polyline_length_, dash_cycle_) : 0;
  b.ops.push_back({OpBatch::Kind::stroke, static_cast<uint32_t>(b.points.size()), 1, at_.y, at_.y, offset});
  b.points.push_back(at_);
  widen(b.ops.back(), at_.y);
  piece_open_ = true;
}

void OpRecorder::move_to(SheetPoint p) {
  close_piece();
  at_ = p;
  polyline_length_ = 0;
}

void OpRecorder::dot(SheetPoint p) {
  close_piece();
  OpBatch& b = *batch_;
  b.ops.push_back({OpBatch::Kind::dot, static_cast<uint32_t>(b.points.size()), 1, p.y, p.y, 0});
  b.points.push_back(p);
  widen(b.ops.back(), p.y);
  ++b.segments;
  at_ = p;
  polyline_length_ = 0;
}

bool OpRecorder::begin_fill(const Affine& place) {
  const double determinant = place.xx * place.yy - place.xy * place.yx;
  if (determinant == 0 || !std::isfinite(determinant) || !std::isfinite(place.x0) || !std::isfinite(place.y0)) {
    return false;
  }
  close_piece();
  place_ = place;
  OpBatch& b = *batch_;
  // The range starts inverted, so that the first point sets both ends.
  const double far = HUGE_VAL;
  b.ops.push_back({OpBatch::Kind::fill, static_cast<uint32_t>(b.contours.size()), 0, far, -far, 0});
  return true;
}

void OpRecorder::end_fill() {
  // A fill without points inks nothing.
  if (batch_->ops.back().count == 0) batch_->ops.pop_back();
}

BatchRef OpRecorder::take() {
  close_piece();
  BatchRef done = std::move(batch_);
  // The next batch is much like this one: room for as much from the start
  // saves growing its vectors step by step, copying them each time.
  batch_ = next_batch();
  batch_->ops.reserve(done->ops.size());
  batch_->points.reserve(done->points.size());
  batch_->contours.reserve(done->contours.size());
  // set_pen() zeroes the polyline's length, so it is put back afterwards: a dashed line cut here
  // goes on in phase.
  const Pen pen = pen_;
  const double length = polyline_length_;
  set_pen(pen);
  polyline_length_ = length;
  return done;
}

}  // namespace dxygl
