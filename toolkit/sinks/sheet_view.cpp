/*
 * Works out the sheet rectangle in millimetres from the paper or from extents gathered in plotter
 * steps.
 */
#include "sinks/sheet_view.h"

namespace dxygl {
namespace {

// The sheet of an empty drawing, around the origin.
constexpr double EMPTY_SHEET_MM = 10;

}  // namespace

SheetBox ExtentSink::sheet() const {
  if (view_.paper) return {0, 0, view_.paper->width_mm, view_.paper->height_mm};
  if (points_.empty) return {-EMPTY_SHEET_MM / 2, -EMPTY_SHEET_MM / 2, EMPTY_SHEET_MM, EMPTY_SHEET_MM};
  // With points spanning 0 to 100 mm, a 0.3 mm pen and a 5 mm margin, border is 5.15: left is
  // -5.15, width 110.3.
  const double border = half_width_ * MM_PER_STEP + view_.margin_mm;
  return {points_.min_x * MM_PER_STEP - border, points_.min_y * MM_PER_STEP - border,
          (points_.max_x - points_.min_x) * MM_PER_STEP + 2 * border,
          (points_.max_y - points_.min_y) * MM_PER_STEP + 2 * border};
}

}  // namespace dxygl
