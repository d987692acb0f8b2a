/*
 * Turns recorded drawing operations into a PNG or a one-page PDF. Drawing calls fill a recorder,
 * and hand_over takes its batch and either paints it into a pixel image or keeps it for replay as
 * vectors. A PNG has its painter from the start, while a PDF gets one only when its kept segments
 * pass the limit. A message in error_ stops further painting; finish hands over the last batch,
 * writes the result and closes the output.
 */
#include "raster/cairo_canvas.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "raster/png_writer.h"
#include "raster/replay.h"

namespace dxygl {
namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr double POINTS_PER_MM = 72 / MM_PER_INCH;

// Rounds to the nearest pixel, with 1 as the least: 210 mm at 150 dpi is 1240.16, so 1240.
int64_t pixels_along(double mm, double dpi) {
  return std::max<int64_t>(1, std::llround(mm / MM_PER_INCH * dpi));
}

bool fits_png(const SheetArea& area, double dpi) {
  const int64_t w = pixels_along(area.width_mm, dpi);
  const int64_t h = pixels_along(area.height_mm, dpi);
  // The sides are tested first, so the product is formed only from values up to 32767 and cannot
  // overflow.
  return w <= CairoCanvas::MAX_PNG_SIDE && h <= CairoCanvas::MAX_PNG_SIDE && w * h <= CairoCanvas::MAX_PNG_PIXELS;
}

// An area that some picture can show: finite, positive sides.
bool drawable(const SheetArea& area) {
  return std::isfinite(area.left_mm) && std::isfinite(area.bottom_mm) && std::isfinite(area.width_mm) &&
         std::isfinite(area.height_mm) && area.width_mm > 0 && area.height_mm > 0;
}

std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string too_large(const SheetArea& area, double dpi) {
  return format("a PNG of %.0f x %.0f mm at %g dpi would be %lld x %lld pixels, more than can be made "
                "(%lld million, %d a side); %g dpi fits",
                area.width_mm, area.height_mm, dpi, static_cast<long long>(pixels_along(area.width_mm, dpi)),
                static_cast<long long>(pixels_along(area.height_mm, dpi)),
                static_cast<long long>(CairoCanvas::MAX_PNG_PIXELS / 1'000'000), CairoCanvas::MAX_PNG_SIDE,
                CairoCanvas::largest_dpi(area));
}

}  // namespace

// The pixel total grows with the square of the dpi and a side in proportion to it, so the smaller
// of the two bounds decides. For 841 x 1189 mm they are about 203.2 and 700, which gives 203: 6721
// x 9503 pixels, just under 64 million.
double CairoCanvas::largest_dpi(const SheetArea& area) {
  const double w_in = area.width_mm / MM_PER_INCH;
  const double h_in = area.height_mm / MM_PER_INCH;
  double dpi = std::floor(std::min(std::sqrt(MAX_PNG_PIXELS / (w_in * h_in)), MAX_PNG_SIDE / std::max(w_in, h_in)));
  // The pixel counts are rounded: step down the last whole dpi or two.
  while (dpi > 1 && !fits_png(area, dpi)) --dpi;
  return dpi;
}

CairoCanvas::Opened CairoCanvas::open_png(ByteOutput out, const SheetArea& area, double dpi, int bands) {
  if (!out.opened()) return {nullptr, out.error()};
  if (!drawable(area)) return {nullptr, "the sheet has no area to draw"};
  // Written as a negation so that a NaN is refused too.
  if (!(dpi > 0) || !std::isfinite(dpi)) return {nullptr, format("a PNG needs a dpi above 0, not %g", dpi)};
  if (!fits_png(area, dpi)) return {nullptr, too_large(area, dpi)};
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(Kind::png, std::move(out), area, 0));
  if (!canvas->start_painter(dpi, bands)) return {nullptr, canvas->error_};
  return {std::move(canvas), ""};
}

CairoCanvas::Opened CairoCanvas::open_pdf(ByteOutput out, const SheetArea& area, size_t vector_segments) {
  if (!out.opened()) return {nullptr, out.error()};
  if (!drawable(area)) return {nullptr, "the sheet has no area to draw"};
  return {std::unique_ptr<CairoCanvas>(new CairoCanvas(Kind::pdf, std::move(out), area, vector_segments)), ""};
}

bool CairoCanvas::start_painter(double dpi, int bands) {
  const int w = static_cast<int>(pixels_along(area_.width_mm, dpi));
  const int h = static_cast<int>(pixels_along(area_.height_mm, dpi));
  // The painter is given the sheet's top edge, because image rows run down while the sheet's y
  // runs up.
  painter_ = std::make_unique<BandPainter>(w, h, area_.left_mm, area_.bottom_mm + area_.height_mm,
                                           dpi / MM_PER_INCH, bands);
  if (painter_->ok()) return true;
  error_ = format("cannot make a picture of %d x %d pixels: out of memory", w, h);
  return false;
}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::set_pen(Rgb ink, double width_mm, std::span<const double> dash_mm) {
  if (!(width_mm >= 0) || !std::isfinite(width_mm)) width_mm = 0;
  const Pen& now = recorder_.pen();
  // Setting the same pen again leaves the recorder as it is.
  if (ink == now.ink && width_mm == now.width_mm && std::ranges::equal(dash_mm, now.dash_mm)) return;
  recorder_.set_pen(Pen{ink, width_mm, {dash_mm.begin(), dash_mm.end()}});
}

void CairoCanvas::polyline(std::span<const SheetPoint> points) {
  if (points.empty()) return;
  move_to(points.front());
  for (const SheetPoint& p : points.subspan(1)) line_to(p);
}

// A PDF that outgrows its vectors becomes a picture: what is kept so far is
// painted into it, and everything after.
void CairoCanvas::hand_over() {
  // Taken before the checks, so that the recorder is emptied even after an error or the finish,
  // when the batch is simply dropped.
  BatchRef batch = recorder_.take();
  if (finished_ || !error_.empty()) return;
  if (painter_) {
    painter_->paint(std::move(batch));
    return;
  }
  kept_segments_ += batch->segments;
  kept_.push_back(std::move(batch));
  // A drawing of exactly vector_segments_ stays vectors; one segment more makes it a picture.
  if (kept_segments_ <= vector_segments_) return;
  if (!start_painter(pdf_picture_dpi(area_), 0)) return;
  // Painted in the order they were recorded, before any newer batch, so that later ink still lies
  // over earlier ink.
  for (BatchRef& kept : kept_) painter_->paint(std::move(kept));
  kept_.clear();
}

cairo_status_t CairoCanvas::write_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* canvas = static_cast<CairoCanvas*>(closure);
  return canvas->out_.write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t CairoCanvas::write_png() {
  // The painter has to finish before the pixels are read, as batches may still be waiting to be
  // painted.
  const cairo_status_t painted = painter_->finish();
  if (painted != CAIRO_STATUS_SUCCESS) return painted;
  cairo_surface_t* image = painter_->image();
  // cairo gives the stride in bytes, while PixelRows counts it in 32-bit pixels, hence the
  // division by 4.
  const PixelRows rows{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)),
                       cairo_image_surface_get_stride(image) / 4, cairo_image_surface_get_width(image),
                       cairo_image_surface_get_height(image)};
  if (dxygl::write_png(rows, out_, painter_->threads())) return CAIRO_STATUS_SUCCESS;
  // A failure that left no message in out_ did not come from the output, and is reported as a lack
  // of memory.
  return out_.error().empty() ? CAIRO_STATUS_NO_MEMORY : CAIRO_STATUS_WRITE_ERROR;
}

// The page: the kept batches replayed as vectors, or the picture they
// became, scaled to the page.
cairo_status_t CairoCanvas::write_pdf() {
  cairo_surface_t* page = cairo_pdf_surface_create_for_stream(
      &CairoCanvas::write_bytes, this, area_.width_mm * POINTS_PER_MM, area_.height_mm * POINTS_PER_MM);
  cairo_t* cr = cairo_create(page);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (painter_) {
    status = painter_->finish();
    // Taken from the image's rounded width, so that the picture spans the page exactly: 210 mm is
    // 595.28 points, and over 2480 pixels that is about 0.24 points each.
    const double points_per_pixel = area_.width_mm * POINTS_PER_MM / cairo_image_surface_get_width(painter_->image());
    cairo_scale(cr, points_per_pixel, points_per_pixel);
    cairo_set_source_surface(cr, painter_->image(), 0, 0);
    cairo_paint(cr);
  } else {
    prepare_sheet_context(cr, area_.left_mm, area_.bottom_mm + area_.height_mm, POINTS_PER_MM);
    Replay replay(cr, -HUGE_VAL, HUGE_VAL);
    for (const BatchRef& batch : kept_) replay.play(*batch);
    replay.end();
    kept_.clear();
  }
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing the surface writes out what cairo still holds, through write_bytes, so its status is
  // read only afterwards and before the surface is destroyed.
  cairo_surface_finish(page);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(page);
  cairo_surface_destroy(page);
  return status;
}

std::string CairoCanvas::finish() {
  if (finished_) return "the picture is already written";
  // Has to come before finished_ is set, since hand_over drops every batch after that and the last
  // one would be lost.
  hand_over();
  finished_ = true;
  if (!error_.empty()) return error_;
  const cairo_status_t status = kind_ == Kind::png ? write_png() : write_pdf();
  const bool closed = out_.close();
  // The output's own message goes first: it names the target and often the cause, where cairo's
  // status for the same failure is only a general write error.
  if (!out_.error().empty()) return out_.error();
  if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + cairo_status_to_string(status);
  return closed ? "" : "cannot write the picture";
}

}  // namespace dxygl
