// The converter's state from record to record.
#pragma once

#include <cstdint>

#include "fonts/text_cache.h"

namespace kmf2pl {

// Before the first I record the fields hold what an I record sets, so an
// input without one plots as if it began with it; the current point starts
// at the plotter's origin.
struct PlotState {
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t line_colour = 0;
  int32_t fill_colour = 7;
  int32_t pen_colour = 7;
  int32_t cur_x = 0;
  int32_t cur_y = 0;
  // Text attributes, set by the F record.  A text record before any F
  // record writes upright font '0' at 10 points, along +x, no extra spacing.
  char font_code = '0';
  char font_style = '0';
  int32_t font_size = 10;
  double char_spacing = 0.0;
  int32_t text_direction = 0;
  // Derived from the text attributes by the text records, which check it
  // against them before use.
  TextCache text_cache;
};

}  // namespace kmf2pl
