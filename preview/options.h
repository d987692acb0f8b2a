// The command line of dxyview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pens.h"
#include "statistics.h"
#include "svg.h"

namespace dxyview {

struct ViewOptions {
  bool help = false;
  bool version = false;
  std::string input = "-";            // "-": standard input
  std::optional<std::string> output;  // "-": standard output
  bool stats = false;
  bool check = false;    // check only: no picture, no figures
  bool lenient = false;  // skip faulty commands with a warning
  PenTable pen_table;
  SvgOptions svg;
  Speeds speeds;
};

// Fills options from argv (argv[0] is the program name); false with a
// message in error on a bad command line.
bool parse_options(int argc, const char* const argv[], ViewOptions& options, std::string& error);

std::string_view usage_text();

}  // namespace dxyview
