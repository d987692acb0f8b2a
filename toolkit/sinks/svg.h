// Writes the sheet as SVG in real millimetres: every pen-down motion as
// path data in plotter steps, placed by one transform that scales steps to
// millimetres and turns the y axis downwards.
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

  void draw(Point from, Point to, const InkStyle& style);
  void travel(Point from, Point to);

  // Writes the whole document; the sheet needs the drawing's extent, so
  // nothing is written before the last command has been carried out.
  // False, writing nothing, when the drawing was lost in a failed
  // temporary file.
  bool finish(std::ostream& out);

 private:
  void open_path(const InkStyle& style);
  void close_path();

  SheetView view_;
  ExtentSink extent_{view_};
  SpillText body_;
  SpillText travel_;
  bool path_open_ = false;
  InkStyle style_;
  Point last_;
  size_t path_points_ = 0;
  size_t travel_points_ = 0;
};

}  // namespace dxygl
