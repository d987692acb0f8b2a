// Writes the sheet as SVG in real millimetres: every pen-down motion as
// path data in plotter steps, placed by one transform that scales steps to
// millimetres and turns the y axis downwards; characters of the outline
// font as filled path data in the same steps.
#pragma once

#include <cstddef>
#include <ostream>

#include "base/geometry.h"
#include "model/motions.h"
#include "sinks/sheet_view.h"
#include "sinks/spill_text.h"

namespace dxygl {

class SvgWriter : public MotionSink<SvgWriter> {
 public:
  explicit SvgWriter(SheetView view);
  SvgWriter(const SvgWriter&) = delete;
  SvgWriter& operator=(const SvgWriter&) = delete;

  void lower();
  void draw(Point from, Point to, const InkStyle& style);
  void travel(Point from, Point to);
  bool outline(const Character& c);

  // Writes the whole document; the sheet needs the drawing's extent, so
  // nothing is written before the last command has been carried out.
  // False, writing nothing, when the drawing was lost in a failed
  // temporary file.
  bool finish(std::ostream& out);

 private:
  // Stroked paths carry the pen's line; filled ones the glyphs of the
  // outline font, in the pen's ink.
  enum class PathKind : uint8_t { stroke, fill };

  void open_path(const InkStyle& style);
  void open_fill(const InkStyle& style);
  void close_path();
  void stroke_path(const InkStyle& style);
  void segment(Point from, Point to, const InkStyle& style);
  void end_run();

  SheetView view_;
  ExtentSink extent_{view_};
  SpillText body_;
  SpillText travel_;
  bool path_open_ = false;
  PathKind kind_ = PathKind::stroke;
  InkStyle style_;
  Point last_;
  size_t path_points_ = 0;
  size_t travel_points_ = 0;
  // Since the pen went down it has drawn nothing but draws of no length,
  // all at one point with one style: a dot, unless the pen draws on.
  bool run_fresh_ = false;
  struct {
    Point at;
    InkStyle style;
    int draws = 0;
  } dot_;
};

}  // namespace dxygl
