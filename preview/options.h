// The command line of dxyview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/pens.h"
#include "sinks/statistics.h"
#include "sinks/sheet_view.h"

namespace dxyview {

struct ViewOptions {
  bool help = false;
  bool version = false;
  std::string input = "-";            // "-": standard input
  std::optional<std::string> output;  // "-": standard output
  bool stats = false;
  bool check = false;    // check only: no picture, no figures
  bool lenient = false;  // skip faulty commands with a warning
  dxygl::PenTable pen_table;
  dxygl::SheetView view;
  dxygl::Speeds speeds;
};

// Fills options from argv (argv[0] is the program name); false with a
// message in error on a bad command line.
bool parse_options(int argc, const char* const argv[], ViewOptions& options, std::string& error);

// The help text, made from the table of options.
std::string usage_text();

// "dxyview VERSION" and a line end.
std::string version_text();

}  // namespace dxyview
