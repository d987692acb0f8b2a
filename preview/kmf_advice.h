// What dxyview says when it is given a KMF metafile instead of the plotter
// stream that kmf2pl makes of one.
#pragma once

#include <optional>
#include <string>

namespace dxyview {

// "chart.kmf is a KMF metafile, not a DXY-GL stream; convert it first:
// kmf2pl chart.kmf chart.plt && dxyview chart.plt chart.svg": the commands
// name the input ("-": standard input) and the output, when one is named,
// quoted where a shell needs it.
std::string kmf_advice(const std::string& input, const std::optional<std::string>& output);

}  // namespace dxyview
