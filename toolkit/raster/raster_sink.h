// The plot drawn onto a CairoCanvas (a PNG or a PDF) as the SVG writer
// draws it: the pen-down motion in the holders' inks and widths, dashed by
// line type and line scale, points as discs of the pen's width, Japanese
// text as its filled glyphs, and the pen-up travel over it all when the
// view shows it.
//
// A canvas needs its sheet before the first stroke: with the view's paper
// that is known; without, the stream is played through an ExtentSink first
// (sinks/sheet_view.h), whose sheet() is the SVG's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/units.h"
#include "model/motions.h"
#include "raster/cairo_canvas.h"
#include "sinks/sheet_view.h"
#include "sinks/spill_text.h"

namespace dxygl {

inline SheetArea sheet_area(const SheetBox& box) { return {box.left, box.bottom, box.width, box.height}; }

// "#rrggbb" as parse_colour gives it; black for anything else.
Rgb rgb_of(std::string_view colour);

class RasterSink : public MotionSink<RasterSink> {
 public:
  // The canvas shows the sheet of the view.
  RasterSink(CairoCanvas& canvas, const SheetView& view);

  // Inline, so that a stroke's or a circle's loop carries its points in
  // registers: the segment that goes on from the last one in the same
  // style, most of them, costs a comparison and the canvas's line_to.
  [[gnu::always_inline]] void draw(Point from, Point to, const InkStyle& style) {
    if (drawing_ && from == last_ && from != to && polyline_points_ != 0 && polyline_points_ < MAX_POLYLINE_POINTS &&
        style == style_) {
      canvas_.line_to(on_sheet(to));
      ++polyline_points_;
      last_ = to;
      return;
    }
    draw_other(from, to, style);
  }
  void travel(Point from, Point to) {
    if (show_travel_ && from != to) keep_leg(from, to);
  }
  // A glyph of the outline font, filled in the pen's ink.
  bool outline(const Character& c);

  // Draws the travel over the drawing and writes the picture; empty on
  // success, else the reason.
  std::string finish();

 private:
  // A pen-up motion kept until the drawing is done, in steps.
  struct Leg {
    double from_x, from_y, to_x, to_y;
  };
  static SheetPoint on_sheet(Point p) { return {p.x * MM_PER_STEP, p.y * MM_PER_STEP}; }
  void start_polyline(const InkStyle& style);
  // A segment that starts a polyline, or a point.
  void draw_other(Point from, Point to, const InkStyle& style);
  void keep_leg(Point from, Point to);
  void draw_travel();

  CairoCanvas& canvas_;
  bool show_travel_;
  std::array<Rgb, MAX_HOLDER + 1> inks_;
  std::array<double, MAX_HOLDER + 1> widths_mm_;
  std::vector<double> dash_mm_;  // of the pen in use
  bool drawing_ = false;         // a polyline is open
  InkStyle style_;
  Point last_;
  size_t polyline_points_ = 0;
  SpillText travel_;  // Legs, as bytes
};

}  // namespace dxygl
