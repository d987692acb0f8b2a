#include "run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "command.h"
#include "line_reader.h"
#include "options.h"
#include "plotter.h"
#include "statistics.h"
#include "svg.h"

namespace dxyview {
namespace {

constexpr std::string_view PROGRAM = "dxyview";
// In lenient mode, warnings after this many are only counted.
constexpr int64_t WARNINGS_SHOWN = 20;

class NullSink : public PlotSink {
 public:
  void draw(Point, Point, const InkStyle&) override {}
  void travel(Point, Point) override {}
};

// The fault of a line, or an empty text when the line is a good command.
std::string check_line(const StreamLine& line, Command& command) {
  std::string error;
  if (line.too_long) return "line longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
  if (!parse_command(line.bytes, command, error)) return error;
  if (!line.terminated) return "last line not ended by CR LF";
  return {};
}

int lost_picture(std::ostream& err) {
  err << PROGRAM << ": cannot keep the picture: writing a temporary file failed\n";
  return EXIT_FAILED;
}

}  // namespace

int run_dxyview(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err) {
  ViewOptions options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    err << PROGRAM << ": " << error << "\nTry \"dxyview --help\".\n";
    return EXIT_FAILED;
  }
  if (options.help) {
    out << usage_text();
    return EXIT_OK;
  }
  if (options.version) {
    out << PROGRAM << ' ' << KMF2PL_VERSION << '\n';
    return EXIT_OK;
  }

  std::ifstream file;
  std::istream* input = &in;
  if (options.input != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(options.input, ec)) {
      err << PROGRAM << ": cannot read \"" << options.input << "\": it is a directory\n";
      return EXIT_FAILED;
    }
    file.open(options.input, std::ios::binary);
    if (!file) {
      err << PROGRAM << ": cannot open \"" << options.input << "\": " << std::strerror(errno) << '\n';
      return EXIT_FAILED;
    }
    input = &file;
  }

  // No picture for --check, nor for --stats unless an output is named.
  const bool picture = !options.check && (!options.stats || options.output.has_value());
  const bool svg_to_stdout = picture && (!options.output || *options.output == "-");
  NullSink null_sink;
  std::unique_ptr<SvgWriter> svg;
  if (picture) svg = std::make_unique<SvgWriter>(options.svg);
  PlotSink& sink = svg ? static_cast<PlotSink&>(*svg) : null_sink;
  Plotter plotter(sink, first_holder(options.pen_table));

  LineReader reader(*input->rdbuf());
  StreamLine line;
  Command command;
  int64_t warnings = 0;
  while (reader.next(line)) {
    const std::string fault = check_line(line, command);
    if (!fault.empty()) {
      if (!options.lenient) {
        err << PROGRAM << ": line " << line.number << ": " << fault << '\n';
        return EXIT_FAILED;
      }
      if (++warnings <= WARNINGS_SHOWN) {
        err << PROGRAM << ": warning: line " << line.number << ": " << fault << '\n';
      }
      // An unended last line is still a command; anything else is skipped.
      if (line.too_long || !parse_command(line.bytes, command, error)) continue;
    }
    plotter.execute(command, line.number);
  }
  if (warnings > WARNINGS_SHOWN) {
    err << PROGRAM << ": warning: " << warnings - WARNINGS_SHOWN << " more faulty lines skipped\n";
  }

  if (options.stats) {
    write_statistics(svg_to_stdout ? err : out, plotter.statistics(), options.speeds, options.svg.paper);
  }
  if (!svg) return EXIT_OK;
  if (svg_to_stdout) {
    if (!svg->finish(out)) return lost_picture(err);
    out.flush();
    if (!out) {
      err << PROGRAM << ": cannot write the SVG to standard output\n";
      return EXIT_FAILED;
    }
    return EXIT_OK;
  }
  std::ofstream svg_file(*options.output, std::ios::binary | std::ios::trunc);
  if (!svg_file) {
    err << PROGRAM << ": cannot create \"" << *options.output << "\": " << std::strerror(errno) << '\n';
    return EXIT_FAILED;
  }
  if (!svg->finish(svg_file)) return lost_picture(err);
  svg_file.close();
  if (!svg_file) {
    err << PROGRAM << ": cannot write \"" << *options.output << "\"\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace dxyview
