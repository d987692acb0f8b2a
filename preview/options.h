// The command line of dxyview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/pens.h"
#include "sinks/statistics.h"
#include "sinks/sheet_view.h"

namespace dxyview {

enum class PictureFormat { svg, png, pdf };

struct ViewOptions {
  bool help = false;
  bool version = false;
  std::string input = "-";            // "-": standard input
  std::optional<std::string> output;  // "-": standard output
  std::optional<PictureFormat> format;  // none: from the output's name
  double dpi = 150;                     // of a PNG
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

// The format asked for, else the output's extension (.png, .pdf, any
// case) tells; SVG for any other name and for standard output.
PictureFormat picture_format(const ViewOptions& options);

// "SVG", "PNG", "PDF".
std::string_view format_name(PictureFormat format);

// The help text, made from the table of options.
std::string usage_text();

// "dxyview VERSION" and a line end.
std::string version_text();

}  // namespace dxyview
