// What every picture of the sheet shares, whatever it is drawn into: the
// part of the plotter's frame it shows (the paper, or the drawing's extent
// and a margin), the inks, and the look of the pen-up travel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/geometry.h"
#include "base/outline.h"
#include "base/pens.h"
#include "base/sheet.h"
#include "base/units.h"
#include "model/motions.h"

namespace dxygl {

struct SheetView {
  std::optional<Sheet> paper;  // none: the drawing's extent and a margin
  double margin_mm = 5;
  bool travel = false;  // overlay the pen-up travel
  HolderInks inks;
};

// The travel overlay: thin orange dashes, as long as the gaps between them,
// drawn over the whole drawing.
inline constexpr double TRAVEL_WIDTH_MM = 0.1;
inline constexpr double TRAVEL_DASH_MM = 0.5;
inline constexpr std::string_view TRAVEL_COLOUR = "#ff8000";
inline constexpr std::string_view SHEET_COLOUR = "#ffffff";

// Pen-down motion is drawn in polylines of at most this many points (the
// SVG's path elements); a dashed line's pattern starts again with each.
inline constexpr size_t MAX_POLYLINE_POINTS = 2000;

// Holder 0 is no pen, and what it draws leaves no ink.
inline bool holds_pen(int holder) { return holder > 0 && holder <= MAX_HOLDER; }

// The sheet in millimetres, y up as on the plotter.
struct SheetBox {
  double left = 0;
  double bottom = 0;
  double width = 0;
  double height = 0;
  bool operator==(const SheetBox&) const = default;
};

// The sheet of a view: what the picture shows of the drawing seen so far.
// A picture that must know its sheet before it draws (an image) plays the
// stream through one of these first; the SVG writer keeps one as it goes,
// so that both show the same sheet.
class ExtentSink : public MotionSink<ExtentSink> {
 public:
  explicit ExtentSink(const SheetView& view) : view_(view) {}

  void draw(Point from, Point to, const InkStyle& style) {
    if (!holds_pen(style.holder)) return;
    points_.add(from);
    points_.add(to);
    widen(view_.inks[static_cast<size_t>(style.holder)].width_mm);
  }
  void travel(Point from, Point to) {
    if (!view_.travel || from == to) return;
    points_.add(from);
    points_.add(to);
    widen(TRAVEL_WIDTH_MM);
  }
  // A glyph of the outline font: its points, filled without a pen's width.
  bool outline(const Character& c) {
    if (!holds_pen(c.style.holder)) return true;
    for (const Contour& contour : c.outline->contours) {
      for (const OutlinePoint& p : contour) points_.add(c.placement.at(p));
    }
    return true;
  }

  // The paper; else the points drawn, and travelled when the travel is
  // shown, with the widest pen's half width and the margin around them.
  SheetBox sheet() const;

 private:
  void widen(double pen_width_mm) { half_width_ = std::max(half_width_, pen_width_mm / MM_PER_STEP / 2); }

  const SheetView& view_;
  Bounds points_;
  double half_width_ = 0;  // the widest pen's, in steps like the points
};

}  // namespace dxygl
