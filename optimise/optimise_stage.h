// kmf2pl --optimize: the DXY-GL toolkit's optimiser as the stage between the
// stream and the output that the run is handed (RunEnvironment::
// make_optimiser), with the figures of the stream before and after as the
// toolkit's plotter model counts them, the same that dxyview --stats gives.
#pragma once

#include <cstdint>
#include <memory>

#include "program/optimised.h"

namespace kmf2pl {

std::unique_ptr<StreamRewriter> make_stream_optimiser(const OptimiseSettings& settings, int32_t first_holder,
                                                      ByteOutput& out);

}  // namespace kmf2pl
