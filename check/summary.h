// The one line that ends a check: findings, the drawing's extent and the
// sheets it fits, pen changes and the estimated plotting time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/plot_model.h"

namespace kmf2pl::check {

std::string summary_line(std::string_view input, int64_t findings, const PlotFigures& figures);

}  // namespace kmf2pl::check
