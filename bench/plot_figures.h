// What the toolkit's plotter model makes of a stream: the figures the
// optimiser's benchmark reports.  A header of its own, with nothing of the
// toolkit in it, so that the benchmark's optimiser side need not see the
// model's names.
#pragma once

#include <cstdint>
#include <string_view>

namespace bench {

struct PlotFigures {
  double up_mm = 0;          // pen-up travel, characters' own motion too
  int64_t pen_changes = 0;   // "J" lines that take another pen
  int64_t lowerings = 0;     // how often the pen goes down
  double seconds = 0;        // the toolkit's estimate at its default speeds
};

// The stream carried out on the toolkit's plotter from the pen first_holder;
// lines the model cannot read are skipped.
PlotFigures plot_figures(std::string_view stream, int first_holder);

}  // namespace bench
