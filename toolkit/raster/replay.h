// Draws recorded batches onto a cairo context: the whole sheet, or one band
// of it, passing over the ops that lie outside.
#pragma once

#include <cairo.h>

#include <optional>
#include <span>
#include <vector>

#include "raster/capsules.h"
#include "raster/plot_ops.h"

namespace dxygl {

class Replay {
 public:
  // Segments collected before they are stroked: long enough that cairo's
  // cost per stroke vanishes, short enough that its path stays small.
  static constexpr int STROKE_BATCH_SEGMENTS = 1024;

  // cr already maps sheet millimetres to its device; only ops that reach
  // into y_low to y_high (sheet millimetres) are drawn.  On an RGB24 image
  // the strokes, solid and dashed, and the dots are painted by a
  // CapsulePainter.
  Replay(cairo_t* cr, double y_low, double y_high);

  void play(const OpBatch& batch);
  // Only the batch's ops of these numbers, in order (each after the pen op
  // it is drawn with).
  void play(const OpBatch& batch, std::span<const uint32_t> ops);
  // Draws what is still collected.
  void end();

 private:
  void play_op(const OpBatch& batch, const OpBatch::Op& op);
  void use_pen(const Pen& pen);
  void stroke_pending();
  void use_dash_offset(double offset);
  void stroke(const OpBatch& batch, const OpBatch::Op& op);
  // A dashed piece as the dashes it shows, each a polyline of the capsule
  // painter.
  void dashes(const SheetPoint* points, uint32_t count, double offset_mm);
  // The dash the pattern is in at offset_mm into it: its entry and what is
  // left of it, in device units.
  void enter_pattern(double offset_mm);
  void paint_dash(bool continues);
  void dot(SheetPoint p);
  void fill(const OpBatch& batch, const OpBatch::Op& op);
  // cairo and the capsule painter take turns on the pixels: each finishes
  // and tells the other before it hands over.
  void to_cairo();
  void to_capsules();
  // The matrix is a scale and a shift, set by prepare_sheet_context.
  SheetPoint on_device(SheetPoint p) const;

  cairo_t* cr_;
  std::optional<CapsulePainter> capsules_;
  cairo_matrix_t to_device_;
  bool capsules_drew_ = false;
  bool cairo_drew_ = false;
  double y_low_;
  double y_high_;
  Pen pen_;
  bool dashed_ = false;
  double dash_offset_ = 0;
  // Walking the dash pattern along a piece: the entry (even: a dash, odd: a
  // gap), what is left of it, and the points of the dash being drawn.
  size_t dash_entry_ = 0;
  double dash_left_ = 0;
  std::vector<SheetPoint> dash_points_;
  // A fill's contours in device units.
  std::vector<SheetPoint> fill_points_;
  std::vector<OpBatch::Range> fill_contours_;
  int pending_ = 0;
};

// Sets up a context for replays: sheet millimetres (y up) to device units
// (y down) at `scale` units per millimetre, the device's top row showing the
// sheet's y = top_mm; round caps and joins.
void prepare_sheet_context(cairo_t* cr, double left_mm, double top_mm, double scale);

}  // namespace dxygl
