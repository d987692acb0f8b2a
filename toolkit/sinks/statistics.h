// The figures of a stream and the estimate of its plotting time.
#pragma once

#include <optional>
#include <ostream>

#include "base/sheet.h"
#include "model/plotter.h"

namespace dxygl {

// Defaults for a desk-top A3 pen plotter of this class: fibre-tip pens draw
// well at up to about 180 mm/s, the raised pen moves at the carriage's full
// speed, a pen change takes the carriage to the pen stock and back.
struct Speeds {
  double down_mm_s = 180;
  double up_mm_s = 420;
  double pen_change_s = 3;
  double stroke_s = 0.1;  // lowering and raising the pen once
};

double estimated_seconds(const Statistics& stats, const Speeds& speeds);

// Writes the figures, one "name: value" line each.  paper, when given, adds
// whether the drawing fits on it.
void write_statistics(std::ostream& out, const Statistics& stats, const Speeds& speeds,
                      const std::optional<Sheet>& paper);

}  // namespace dxygl
