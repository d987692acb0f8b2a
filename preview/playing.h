// dxyview's name in its messages, and the stream carried out on the plotter
// with its faults told.
#pragma once

#include <ostream>
#include <streambuf>
#include <string_view>

#include "model/plotter.h"

namespace dxyview {

inline constexpr std::string_view PROGRAM = "dxyview";

// A second pass over a stream keeps quiet about what the first one told.
enum class Warnings : bool { told, unsaid };

// Carries out the whole stream; false, with the fault told, when reading
// strictly stopped at a faulty line.  Reading leniently, each skipped line
// is a warning.
bool play_stream(std::streambuf& input, dxygl::Plotter& plotter, bool lenient, std::ostream& err,
                 Warnings warnings = Warnings::told);

}  // namespace dxyview
