#include "raster/band_painter.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "raster/replay.h"

namespace dxygl {

void BatchPipe::put(BatchRef batch) {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [&] { return queue_.size() < MAX_IN_FLIGHT; });
  queue_.push_back(std::move(batch));
  filled_.notify_all();
}

BatchRef BatchPipe::take(int reader) {
  std::unique_lock lock(mutex_);
  uint64_t& next = next_[static_cast<size_t>(reader)];
  filled_.wait(lock, [&] { return next < front_ + queue_.size() || closed_; });
  if (next >= front_ + queue_.size()) return nullptr;
  BatchRef batch = queue_[next - front_];
  ++next;
  // Drop the batches that every reader has taken.
  const uint64_t slowest = *std::min_element(next_.begin(), next_.end());
  if (slowest > front_) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(slowest - front_));
    front_ = slowest;
    drained_.notify_one();
  }
  return batch;
}

void BatchPipe::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  filled_.notify_all();
}

namespace {

// The processors this process may run on (taskset, a container's share),
// which can be fewer than the machine has.
int processors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return static_cast<int>(std::thread::hardware_concurrency());
}

int thread_count(int height, int asked) {
  const int threads = std::min({asked > 0 ? asked : processors(), BandPainter::MAX_THREADS,
                                height / BandPainter::MIN_BAND_ROWS});
  return std::max(threads, 1);
}

// As many bands as keep each within BAND_BYTES, and at least one a thread.
int band_count(int width, int height, int threads) {
  const int64_t row_bytes = static_cast<int64_t>(std::max(width, 1)) * BandPainter::BYTES_A_PIXEL;
  const int64_t rows = std::max<int64_t>(BandPainter::MIN_BAND_ROWS, BandPainter::BAND_BYTES / row_bytes);
  return static_cast<int>(std::max<int64_t>(threads, (height + rows - 1) / rows));
}

}  // namespace

BandPainter::BandPainter(int width, int height, double left_mm, double top_mm, double scale, int threads)
    : image_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      thread_count_(thread_count(height, threads)),
      bands_(static_cast<size_t>(band_count(width, height, thread_count_))),
      band_rows_((height + static_cast<int>(bands_.size()) - 1) / static_cast<int>(bands_.size())),
      top_mm_(top_mm),
      scale_(scale),
      pipe_(thread_count_) {
  if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
    bands_.clear();
    return;
  }
  // White as the capsule painter keeps it: no share of any ink.
  cairo_surface_flush(image_);
  unsigned char* data = cairo_image_surface_get_data(image_);
  const int stride = cairo_image_surface_get_stride(image_);
  for (int row = 0; row < height; ++row) {
    auto* line = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
    std::fill(line, line + width, WHITE_PIXEL);
  }
  cairo_surface_mark_dirty(image_);
  const int n = static_cast<int>(bands_.size());
  for (int i = 0; i < n; ++i) {
    const int first = std::min(height, band_rows_ * i);
    const int end = std::min(height, first + band_rows_);
    Band& band = bands_[static_cast<size_t>(i)];
    band.rows = cairo_image_surface_create_for_data(data + static_cast<ptrdiff_t>(first) * stride, CAIRO_FORMAT_RGB24,
                                                    width, end - first, stride);
    band.cr = cairo_create(band.rows);
    prepare_sheet_context(band.cr, left_mm, top_mm - first / scale, scale);
    band.y_high = top_mm - (first - 1) / scale;
    band.y_low = top_mm - (end + 1) / scale;
  }
  try {
    for (int i = 0; i < thread_count_; ++i) threads_.emplace_back(&BandPainter::run, this, i);
  } catch (const std::system_error&) {
    // Not as many threads as asked for: nothing can be painted.
    pipe_.close();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    release_bands();
  }
}

BandPainter::~BandPainter() {
  finish();
  release_bands();
  cairo_surface_destroy(image_);
}

void BandPainter::release_bands() {
  for (Band& band : bands_) {
    cairo_destroy(band.cr);
    cairo_surface_destroy(band.rows);
  }
  bands_.clear();
}

// The thread's bands are every thread_count_-th from its own, so that a
// drawing crowded into part of the sheet is still shared out.
void BandPainter::run(int thread) {
  std::vector<Replay> replays;
  replays.reserve(bands_.size() / static_cast<size_t>(thread_count_) + 1);
  for (size_t i = static_cast<size_t>(thread); i < bands_.size(); i += static_cast<size_t>(thread_count_)) {
    replays.emplace_back(bands_[i].cr, bands_[i].y_low, bands_[i].y_high);
  }
  std::vector<std::vector<uint32_t>> ops(replays.size());
  while (BatchRef batch = pipe_.take(thread)) {
    share_out(*batch, thread, ops);
    for (size_t k = 0; k < replays.size(); ++k) replays[k].play(*batch, ops[k]);
  }
  for (size_t i = static_cast<size_t>(thread), k = 0; i < bands_.size(); i += static_cast<size_t>(thread_count_), ++k) {
    replays[k].end();
    cairo_surface_flush(bands_[i].rows);
    bands_[i].status = cairo_status(bands_[i].cr);
  }
}

void BandPainter::share_out(const OpBatch& batch, int thread, std::vector<std::vector<uint32_t>>& ops) const {
  for (std::vector<uint32_t>& list : ops) list.clear();
  const auto threads = static_cast<size_t>(thread_count_);
  const auto last_band = static_cast<double>(bands_.size() - 1);
  // The band of a row of the sheet at y, a row more either way, as the
  // bands' own ranges are.  Clamped first, the value is 0 or more, where
  // truncation is the floor.
  const auto band_at = [&](double y, double more) {
    return static_cast<size_t>(std::clamp(((top_mm_ - y) * scale_ + more) / band_rows_, 0.0, last_band));
  };
  // A band is given a pen op only when it draws with that pen, before the
  // first op it draws with it: where the pens take turns, most bands would
  // otherwise set up each pen only to set up the next.  Every batch starts
  // with the pen in use (OpRecorder::take), so each band's ops keep their
  // pens.
  constexpr uint32_t NO_PEN = UINT32_MAX;
  uint32_t pen = NO_PEN;
  std::vector<uint32_t> band_pen(ops.size(), NO_PEN);
  for (uint32_t i = 0; i < batch.ops.size(); ++i) {
    const OpBatch::Op& op = batch.ops[i];
    if (op.kind == OpBatch::Kind::pen) {
      pen = i;
      continue;
    }
    // A fill's range is infinite until it has points: it is every band's.
    const size_t first = band_at(op.y_high, -1);
    const size_t last = band_at(op.y_low, 1);
    size_t band = first + (static_cast<size_t>(thread) + threads - first % threads) % threads;
    for (; band <= last; band += threads) {
      const size_t k = band / threads;
      if (band_pen[k] != pen) {
        ops[k].push_back(pen);
        band_pen[k] = pen;
      }
      ops[k].push_back(i);
    }
  }
}

void BandPainter::paint(BatchRef batch) {
  if (!finished_ && !threads_.empty()) pipe_.put(std::move(batch));
}

cairo_status_t BandPainter::finish() {
  if (!finished_) {
    finished_ = true;
    pipe_.close();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    cairo_surface_mark_dirty(image_);
  }
  for (const Band& band : bands_) {
    if (band.status != CAIRO_STATUS_SUCCESS) return band.status;
  }
  return bands_.empty() ? CAIRO_STATUS_NO_MEMORY : cairo_surface_status(image_);
}

}  // namespace dxygl
