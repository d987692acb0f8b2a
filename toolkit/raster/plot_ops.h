// What a canvas is asked to draw, kept as plain data in batches of bounded
// size, so that a batch can be handed to the threads that paint it and
// replayed onto any cairo context.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/outline.h"

namespace dxygl {

// Millimetres in the plotter's frame: x to the right, y upwards.
struct SheetPoint {
  double x = 0;
  double y = 0;
  bool operator==(const SheetPoint&) const = default;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Maps a contour's own units (a glyph's ems, say) to sheet millimetres:
// x' = xx x + xy y + x0, y' = yx x + yy y + y0, the toolkit's own affine
// map of outlines.
using Affine = OutlinePlacement;

// A round pen: ink, width and dash pattern (millimetres, on and off in
// turn; empty for a solid line).
struct Pen {
  Rgb ink;
  double width_mm = 0.3;
  std::vector<double> dash_mm;
  bool operator==(const Pen&) const = default;

  // The pattern's length; 0 when the pen draws solid, which it also does for
  // a pattern that cairo would refuse (a negative length, none above 0).
  double dash_cycle() const;
};

struct OpBatch {
  enum class Kind : uint8_t { pen, stroke, dot, fill };
  struct Op {
    Kind kind;
    uint32_t first;  // pen: into pens; stroke, dot: into points; fill: into contours
    uint32_t count;  // stroke: points; dot: 1; fill: contours
    // The sheet's y range that the op can ink, the pen's width included.
    double y_low;
    double y_high;
    double dash_offset;  // stroke: how far into the dash pattern it starts
  };
  std::vector<Op> ops;
  std::vector<SheetPoint> points;
  struct Range {
    uint32_t begin, end;
  };
  std::vector<Range> contours;  // fill: each contour's points
  std::vector<Pen> pens;
  size_t segments = 0;  // what the batch costs to draw: segments and fill points
};

using BatchRef = std::shared_ptr<const OpBatch>;

// Builds the batches.  A polyline is kept in pieces of at most
// PIECE_SEGMENTS, so that a painter of part of the sheet passes over what
// lies elsewhere; each piece knows its dash phase.
class OpRecorder {
 public:
  static constexpr uint32_t PIECE_SEGMENTS = 32;
  static constexpr size_t BATCH_SEGMENTS = 8192;

  OpRecorder();

  void set_pen(const Pen& pen);
  const Pen& pen() const { return pen_; }
  void move_to(SheetPoint p);
  // Inline: a polyline's every point passes here.
  [[gnu::always_inline]] void line_to(SheetPoint p) {
    OpBatch& b = *batch_;
    if (!piece_open_ || b.ops.back().count > PIECE_SEGMENTS) open_piece();
    OpBatch::Op& op = b.ops.back();
    b.points.push_back(p);
    ++op.count;
    widen(op, p.y);
    ++b.segments;
    if (dash_cycle_ > 0) polyline_length_ += std::hypot(p.x - at_.x, p.y - at_.y);
    at_ = p;
  }
  void dot(SheetPoint p);
  // Contours given one by one, placed on the sheet; false (and nothing
  // recorded) for a placement without area.
  bool begin_fill(const Affine& place);
  // A whole contour (points with members x and y), the op's y range kept in
  // locals meanwhile.
  template <class Contour>
  void fill_contour(const Contour& contour) {
    if (contour.size() == 0) return;
    OpBatch& b = *batch_;
    OpBatch::Op& op = b.ops.back();
    const auto at = static_cast<uint32_t>(b.points.size());
    b.contours.push_back({at, at + static_cast<uint32_t>(contour.size())});
    ++op.count;
    double low = op.y_low;
    double high = op.y_high;
    for (const auto& q : contour) {
      const SheetPoint p = placed(q.x, q.y);
      b.points.push_back(p);
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
    op.y_low = low;
    op.y_high = high;
    b.segments += contour.size();
  }
  void end_fill();

  bool full() const { return batch_->segments >= BATCH_SEGMENTS; }
  size_t segments() const { return batch_->segments; }
  // The batch so far; the next one starts with the pen in use.
  BatchRef take();

 private:
  // A stroke op that starts where the pen stands.
  void open_piece();
  void close_piece() { piece_open_ = false; }
  SheetPoint placed(double x, double y) const {
    return {place_.xx * x + place_.xy * y + place_.x0, place_.yx * x + place_.yy * y + place_.y0};
  }
  void widen(OpBatch::Op& op, double y) const {
    const double half = pen_.width_mm / 2;
    op.y_low = std::min(op.y_low, y - half);
    op.y_high = std::max(op.y_high, y + half);
  }

  // Batches that every holder has let go of, to be filled again: their
  // vectors keep their room, so that a plot's recording does not take, and
  // fault in, fresh memory for each batch.  Shared with the batches out,
  // which come back here from whichever thread drops them last.
  struct Spares {
    static constexpr size_t KEPT = 4;
    std::mutex mutex;
    std::vector<std::unique_ptr<OpBatch>> batches;
  };
  // An empty batch, a spare if there is one.
  std::shared_ptr<OpBatch> next_batch();

  std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
  std::shared_ptr<OpBatch> batch_;
  Pen pen_;
  double dash_cycle_ = 0;
  SheetPoint at_;                // where the pen stands
  double polyline_length_ = 0;   // since the last move, for the dash phase
  bool piece_open_ = false;      // the last op is a stroke that the next line extends
  Affine place_;
};

}  // namespace dxygl
