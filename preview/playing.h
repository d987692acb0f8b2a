// dxyview's name in its messages, the stream carried out on the plotter
// with its faults told, and what is told once the stream has been read.
#pragma once

#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "model/plotter.h"
#include "options.h"
#include "reader/command_reader.h"
#include "sinks/statistics.h"

namespace dxyview {

inline constexpr std::string_view PROGRAM = "dxyview";

// A second pass over a stream keeps quiet about what the first one told.
enum class Warnings : bool { told, unsaid };

// Carries out the whole stream; the faulty line where reading strictly
// stopped, or none.  Reading leniently, each skipped line is a warning.
std::optional<dxygl::LineFault> play_stream(std::streambuf& input, dxygl::Plotter& plotter, bool lenient,
                                            std::ostream& err, Warnings warnings = Warnings::told);

// Whether the figures are gathered on the pass that tells: for --stats,
// and with a paper, to tell how far the drawing runs off it.
inline bool gathers_figures(const ViewOptions& options) { return options.stats || options.view.paper.has_value(); }

// After the pass that tells: the advice for a KMF metafile given by
// mistake; the figures that --stats asks for (those read before a fault
// too) to `figures`; the fault; a warning when the drawing runs off the
// paper.  EXIT_OK when the picture may be written, else the exit status.
int after_reading(const ViewOptions& options, const std::optional<dxygl::LineFault>& fault,
                  const dxygl::StatisticsSink& statistics, std::ostream& figures, std::ostream& err);

}  // namespace dxyview
