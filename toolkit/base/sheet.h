// The sheets that can be named, and whether a drawing fits on one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"

namespace dxygl {

// The plotter's origin is the sheet's lower left corner.
struct Sheet {
  std::string name;
  double width_mm = 0;  // along the plotter's x axis
  double height_mm = 0;
};

// A4 or A3, portrait unless "L" or "-landscape" follows: A4, A4L, A3-landscape.
std::optional<Sheet> parse_paper(std::string_view text);

// How far a box in plotter steps runs past each edge of the sheet, in
// steps; 0 where it stays on it.
struct Overrun {
  double left = 0, right = 0, bottom = 0, top = 0;
  bool any() const { return left > 0 || right > 0 || bottom > 0 || top > 0; }
};
Overrun overrun(const Sheet& sheet, const Bounds& steps);

// Whether a box in plotter steps lies on the sheet; an empty box does.
bool fits_on(const Sheet& sheet, const Bounds& steps);

// Where the box runs off the sheet, for a warning: "the drawing runs
// 23.4 mm past the right edge and 5.0 mm past the top of A4 portrait";
// empty when it fits.
std::string overrun_text(const Sheet& sheet, const Bounds& steps);

}  // namespace dxygl
