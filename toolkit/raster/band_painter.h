// Paints batches into an image with several threads.  The image is cut
// into many bands of rows; each thread owns every n-th band, and replays
// every batch onto each of its bands in turn, the ops that reach into the
// band only.  Inking the pixels, not the recording, is what a plot's time
// goes into, and many interleaved bands share it out evenly however the
// drawing crowds into part of the sheet (measured: a plot of text, circles
// and fills on A3 paints in 4.3 s on 15 processors where one band a
// thread took 10.6 s).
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
  // Batches are some 200 to 400 KB; with fewer in flight, the threads
  // that finish a batch first wait the more often for the writer.
  static constexpr size_t MAX_IN_FLIGHT = 8;

  explicit BatchPipe(int readers) : next_(static_cast<size_t>(readers), 0) {}

  void put(BatchRef batch);
  // The reader's next batch; nullptr once the pipe is closed and the reader
  // has taken every batch.
  BatchRef take(int reader);
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable filled_;   // a batch came, or the pipe closed: for the readers
  std::condition_variable drained_;  // batches went: for the writer
  std::deque<BatchRef> queue_;
  uint64_t front_ = 0;          // the number of the batch at the queue's front
  std::vector<uint64_t> next_;  // each reader's next batch number
  bool closed_ = false;
};

class BandPainter {
 public:
  static constexpr int MAX_THREADS = 8;
  // A band's pixels and the capsule painter's facings (6 bytes a pixel):
  // some 140 rows of A3 at 150 dpi, 13 bands.  A stroke that reaches into
  // several bands is set up in each, which smaller bands pay for more than
  // they gain from the caches (measured on a dense plot on two processors:
  // 512 KB bands 39 billion cycles, 1 MB 37, 2 MB 34.7, 4 MB 34.2).
  static constexpr int64_t BAND_BYTES = 2048 * 1024;
  static constexpr int64_t BYTES_A_PIXEL = 6;
  // Bands at least this tall, so that a stroke rarely lies in many.
  static constexpr int MIN_BAND_ROWS = 16;

  // A white image of width x height pixels showing the sheet from left_mm,
  // top_mm at `scale` pixels a millimetre, painted by `threads` threads (0:
  // one a processor, up to MAX_THREADS).  ok() is false when cairo cannot
  // make it.
  BandPainter(int width, int height, double left_mm, double top_mm, double scale, int threads);
  ~BandPainter();
  BandPainter(const BandPainter&) = delete;
  BandPainter& operator=(const BandPainter&) = delete;

  bool ok() const { return cairo_surface_status(image_) == CAIRO_STATUS_SUCCESS && !bands_.empty(); }
  int threads() const { return thread_count_; }
  void paint(BatchRef batch);
  // Waits for the threads; the image then holds everything painted.  A
  // cairo fault of a band, if any.
  cairo_status_t finish();
  cairo_surface_t* image() const { return image_; }

 private:
  struct Band {
    cairo_surface_t* rows = nullptr;
    cairo_t* cr = nullptr;
    double y_low = 0, y_high = 0;  // the sheet's y range the rows show, a pixel more each way
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
  };
  void run(int thread);
  // The numbers of the batch's ops for each of the thread's bands: those
  // that reach into it, each after the pen op it is drawn with.
  void share_out(const OpBatch& batch, int thread, std::vector<std::vector<uint32_t>>& ops) const;
  void release_bands();

  cairo_surface_t* image_;
  int thread_count_;
  std::vector<Band> bands_;
  int band_rows_;      // each band's but the last, which may have fewer
  double top_mm_;      // the sheet's y at the image's top row
  double scale_;       // pixels a millimetre
  BatchPipe pipe_;
  std::vector<std::thread> threads_;
  bool finished_ = false;
};

}  // namespace dxygl
