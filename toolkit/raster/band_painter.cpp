#include "raster/band_painter.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "raster/replay.h"

namespace dxygl {

void BatchPipe::put(BatchRef batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < MAX_IN_FLIGHT; });
  queue_.push_back(std::move(batch));
  changed_.notify_all();
}

BatchRef BatchPipe::take(int reader) {
  std::unique_lock lock(mutex_);
  uint64_t& next = next_[static_cast<size_t>(reader)];
  changed_.wait(lock, [&] { return next < front_ + queue_.size() || closed_; });
  if (next >= front_ + queue_.size()) return nullptr;
  BatchRef batch = queue_[next - front_];
  ++next;
  // Drop the batches that every reader has taken.
  const uint64_t slowest = *std::min_element(next_.begin(), next_.end());
  if (slowest > front_) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(slowest - front_));
    front_ = slowest;
    changed_.notify_all();
  }
  return batch;
}

void BatchPipe::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

namespace {

// The processors this process may run on (taskset, a container's share),
// which can be fewer than the machine has.
int processors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return static_cast<int>(std::thread::hardware_concurrency());
}

int band_count(int height, int asked) {
  int bands = asked > 0 ? asked : processors();
  bands = std::min({bands, BandPainter::MAX_BANDS, height / BandPainter::MIN_BAND_ROWS});
  return std::max(bands, 1);
}

}  // namespace

BandPainter::BandPainter(int width, int height, double left_mm, double top_mm, double scale, int bands)
    : image_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      bands_(static_cast<size_t>(band_count(height, bands))),
      pipe_(static_cast<int>(bands_.size())) {
  if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) {
    bands_.clear();
    return;
  }
  cairo_t* white = cairo_create(image_);
  cairo_set_source_rgb(white, 1, 1, 1);
  cairo_paint(white);
  cairo_destroy(white);
  cairo_surface_flush(image_);
  unsigned char* data = cairo_image_surface_get_data(image_);
  const int stride = cairo_image_surface_get_stride(image_);
  const int n = static_cast<int>(bands_.size());
  for (int i = 0; i < n; ++i) {
    const int first = height * i / n;
    const int end = height * (i + 1) / n;
    Band& band = bands_[static_cast<size_t>(i)];
    band.rows = cairo_image_surface_create_for_data(data + static_cast<ptrdiff_t>(first) * stride, CAIRO_FORMAT_RGB24,
                                                    width, end - first, stride);
    band.cr = cairo_create(band.rows);
    prepare_sheet_context(band.cr, left_mm, top_mm - first / scale, scale);
    band.y_high = top_mm - (first - 1) / scale;
    band.y_low = top_mm - (end + 1) / scale;
  }
  try {
    for (int i = 0; i < n; ++i) threads_.emplace_back(&BandPainter::run, this, i);
  } catch (const std::system_error&) {
    // Not as many threads as bands: nothing can be painted.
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

void BandPainter::run(int index) {
  Band& band = bands_[static_cast<size_t>(index)];
  Replay replay(band.cr, band.y_low, band.y_high);
  while (BatchRef batch = pipe_.take(index)) replay.play(*batch);
  replay.end();
  cairo_surface_flush(band.rows);
  band.status = cairo_status(band.cr);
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
