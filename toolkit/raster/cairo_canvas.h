// A painter for plots drawn through cairo, into a PNG image or a PDF page of
// the sheet's true size.  Back-end neutral: pens, polylines, dots and filled
// outlines in the sheet's millimetres (y up).
//
// Memory stays bounded whatever the plot.  What is drawn is recorded in
// batches of bounded size; a PNG's batches are painted as they fill, by
// threads that share the image's bands out (by a CapsulePainter, straight
// into the pixels), and the image is its pixels (at most MAX_PNG_PIXELS).  cairo keeps a PDF page's every drawing operation until
// the page ends, so a PDF holds the drawing as vectors while it has at most
// PDF_VECTOR_SEGMENTS, and beyond that as a picture of PDF_PICTURE_DPI.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "raster/band_painter.h"
#include "raster/byte_output.h"
#include "raster/plot_ops.h"

namespace dxygl {

// The part of the plotter's frame that the picture shows, in millimetres:
// its lower left corner and its size.
struct SheetArea {
  double left_mm = 0;
  double bottom_mm = 0;
  double width_mm = 0;
  double height_mm = 0;
};

class CairoCanvas {
 public:
  struct Opened {
    std::unique_ptr<CairoCanvas> canvas;  // nullptr on failure
    std::string error;
  };

  static constexpr double DEFAULT_DPI = 150;
  // 256 MB of pixels: an A0 sheet at 200 dpi.
  static constexpr int64_t MAX_PNG_PIXELS = 64'000'000;
  // cairo's largest image side.
  static constexpr int MAX_PNG_SIDE = 32767;
  // cairo records about 11 bytes a segment until the page ends and writes
  // 0.25 million segments a second then: at this many, 45 MB, 4 s and a
  // 9 MB file, which viewers still open readily.
  static constexpr size_t PDF_VECTOR_SEGMENTS = 1'000'000;
  static constexpr double PDF_PICTURE_DPI = 300;

  // A white sheet of the area's size at dpi pixels per inch, painted in
  // `bands` bands (0: one a processor).  Fails when the file cannot be
  // created or the image would be larger than cairo or MAX_PNG_PIXELS allow
  // (the message names the largest dpi that fits).
  static Opened open_png(ByteOutput out, const SheetArea& area, double dpi, int bands = 0);
  // A one-page PDF of the area's true size (1 mm is 72 / 25.4 points),
  // vectors while the drawing has at most vector_segments.
  static Opened open_pdf(ByteOutput out, const SheetArea& area, size_t vector_segments = PDF_VECTOR_SEGMENTS);

  // The largest dpi at which a PNG of the area can be made.
  static double largest_dpi(const SheetArea& area);
  // The dpi of a PDF's picture: PDF_PICTURE_DPI, or less where the area
  // is too large for it.
  static double pdf_picture_dpi(const SheetArea& area) { return std::min(PDF_PICTURE_DPI, largest_dpi(area)); }

  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
  ~CairoCanvas();

  // Ink, pen width and dash pattern (lengths in mm, on and off in turn;
  // empty, or one cairo refuses, for a solid line) of what comes next; a
  // width below 0 is 0, a pen that draws nothing.  The pen is round: lines
  // end and join in round caps.
  void set_pen(Rgb ink, double width_mm, std::span<const double> dash_mm = {});
  // Raises the pen and takes it to p: a new polyline starts, its dash
  // pattern from the beginning.
  void move_to(SheetPoint p) { recorder_.move_to(p); }
  // Draws from the pen's place to p.
  [[gnu::always_inline]] void line_to(SheetPoint p) {
    recorder_.line_to(p);
    if (recorder_.full()) hand_over();
  }
  void polyline(std::span<const SheetPoint> points);
  // A point: a disc of the pen's width, solid whatever the dash pattern.
  // The pen stays at p.
  void dot(SheetPoint p) {
    recorder_.dot(p);
    if (recorder_.full()) hand_over();
  }

  // Fills closed contours (any points with members x and y, in the units
  // that `place` maps to sheet millimetres) in the pen's ink with the
  // nonzero winding rule.  A placement of no area (a character of size 0)
  // fills nothing.
  template <class Contours>
  void fill_contours(const Contours& contours, const Affine& place) {
    if (!recorder_.begin_fill(place)) return;
    for (const auto& contour : contours) recorder_.fill_contour(contour);
    recorder_.end_fill();
    if (recorder_.full()) hand_over();
  }

  // Draws what is left and writes the picture; empty on success, else the
  // reason.  Nothing is drawn after it.
  std::string finish();

  // True once a PDF has grown past its vector segments: it will hold a
  // picture of the drawing.
  bool pdf_is_picture() const { return kind_ == Kind::pdf && painter_ != nullptr; }

 private:
  enum class Kind { png, pdf };
  CairoCanvas(Kind kind, ByteOutput out, const SheetArea& area, size_t vector_segments)
      : kind_(kind), out_(std::move(out)), area_(area), vector_segments_(vector_segments) {}

  void hand_over();
  bool start_painter(double dpi, int bands);
  cairo_status_t write_png();
  cairo_status_t write_pdf();
  static cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length);

  Kind kind_;
  ByteOutput out_;
  SheetArea area_;
  size_t vector_segments_;
  OpRecorder recorder_;
  std::unique_ptr<BandPainter> painter_;  // a PNG's, and a PDF's grown into a picture
  std::vector<BatchRef> kept_;            // a PDF's batches while it is vectors
  size_t kept_segments_ = 0;
  std::string error_;
  bool finished_ = false;
};

}  // namespace dxygl
