// Paints batches into an image with several threads: each owns a band of
// the image's rows, replays every batch onto it and passes over what lies
// in the other bands.  Inking the pixels, not the recording, is what a
// plot's time goes into, and the bands share it out.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/plot_ops.h"

namespace dxygl {

// Batches handed from one writer to every band: a batch goes once every
// band has taken it, and the writer waits while MAX_IN_FLIGHT are queued,
// so that the memory in transit stays bounded.
class BatchPipe {
 public:
  static constexpr size_t MAX_IN_FLIGHT = 4;

  explicit BatchPipe(int readers) : next_(static_cast<size_t>(readers), 0) {}

  void put(BatchRef batch);
  // The reader's next batch; nullptr once the pipe is closed and the reader
  // has taken every batch.
  BatchRef take(int reader);
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<BatchRef> queue_;
  uint64_t front_ = 0;          // the number of the batch at the queue's front
  std::vector<uint64_t> next_;  // each reader's next batch number
  bool closed_ = false;
};

class BandPainter {
 public:
  // Bands at least this tall, so that a stroke rarely lies in several.
  static constexpr int MIN_BAND_ROWS = 64;
  static constexpr int MAX_BANDS = 8;

  // A white image of width x height pixels showing the sheet from left_mm,
  // top_mm at `scale` pixels a millimetre, in `bands` bands (0: one a
  // processor, up to MAX_BANDS).  ok() is false when cairo cannot make it.
  BandPainter(int width, int height, double left_mm, double top_mm, double scale, int bands);
  ~BandPainter();
  BandPainter(const BandPainter&) = delete;
  BandPainter& operator=(const BandPainter&) = delete;

  bool ok() const { return cairo_surface_status(image_) == CAIRO_STATUS_SUCCESS && !bands_.empty(); }
  int bands() const { return static_cast<int>(bands_.size()); }
  void paint(BatchRef batch);
  // Waits for the bands; the image then holds everything painted.  A cairo
  // fault of a band, if any.
  cairo_status_t finish();
  cairo_surface_t* image() const { return image_; }

 private:
  struct Band {
    cairo_surface_t* rows = nullptr;
    cairo_t* cr = nullptr;
    double y_low = 0, y_high = 0;  // the sheet's y range the rows show, a pixel more each way
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
  };
  void run(int band);
  void release_bands();

  cairo_surface_t* image_;
  std::vector<Band> bands_;
  BatchPipe pipe_;
  std::vector<std::thread> threads_;
  bool finished_ = false;
};

}  // namespace dxygl
