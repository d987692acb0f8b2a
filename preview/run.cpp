/*
 * Takes a run from its arguments to an exit status: parse, open the input, play the stream into
 * the sinks, report, and only then write the picture. The SVG writer collects while the stream is
 * played and puts nothing out until after_reading has returned EXIT_OK, so a faulty stream leaves
 * an existing output file untouched. PNG and PDF branch off to preview_image before any sink is
 * set up.
 */
#include "run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "image.h"
#include "model/plotter.h"
#include "options.h"
#include "playing.h"
#include "sinks/fan_out.h"
#include "sinks/statistics.h"
#include "sinks/svg.h"

namespace dxyview {

using dxygl::LineFault;

namespace {

int usage_error(const std::string& error, std::ostream& err) {
  err << PROGRAM << ": " << error << "\nTry \"dxyview --help\".\n";
  return EXIT_FAILED;
}

// Standard input, or the named file opened into file; nullptr, with the
// reason told, when the file cannot be read.
std::istream* open_input(const std::string& name, std::istream& in, std::ifstream& file, std::ostream& err) {
  if (name == "-") return &in;
  std::error_code ec;
  // Opening a directory can succeed on some systems and fail only at the first read, hence the
  // check beforehand. With the error_code a missing file does not throw here but goes on to open,
  // which gives the reason.
  if (std::filesystem::is_directory(name, ec)) {
    err << PROGRAM << ": cannot read \"" << name << "\": it is a directory\n";
    return nullptr;
  }
  file.open(name, std::ios::binary);
  if (!file) {
    err << PROGRAM << ": cannot open \"" << name << "\": " << std::strerror(errno) << '\n';
    return nullptr;
  }
  return &file;
}

int lost_picture(std::ostream& err) {
  err << PROGRAM << ": cannot keep the picture: writing a temporary file failed\n";
  return EXIT_FAILED;
}

int write_picture_to_stdout(dxygl::SvgWriter& svg, std::ostream& out, std::ostream& err) {
  if (!svg.finish(out)) return lost_picture(err);
  // Buffered bytes may fail only when they are pushed out, so the state is tested after the flush.
  out.flush();
  if (!out) {
    err << PROGRAM << ": cannot write the SVG to standard output\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

int write_picture_to_file(dxygl::SvgWriter& svg, const std::string& name, std::ostream& err) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  if (!file) {
    err << PROGRAM << ": cannot create \"" << name << "\": " << std::strerror(errno) << '\n';
    return EXIT_FAILED;
  }
  if (!svg.finish(file)) return lost_picture(err);
  // close writes what is still buffered; a full disk may show only here, so the test has to follow
  // it.
  file.close();
  if (!file) {
    err << PROGRAM << ": cannot write \"" << name << "\"\n";
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// Reads the stream, then writes the figures and the picture that options
// ask for.
int preview(const ViewOptions& options, const RunEnvironment& environment, std::istream& input, std::ostream& out,
            std::ostream& err) {
  // No picture for --check, nor for --stats unless an output is named.
  const bool picture = !options.check && (!options.stats || options.output.has_value());
  if (picture && picture_format(options) != PictureFormat::svg) {
    return preview_image(options, picture_format(options), environment, input, out, err);
  }
  // Also decides where the figures go: to err when the SVG takes out, so that the two never mix.
  const bool svg_to_stdout = picture && (!options.output || *options.output == "-");
  std::unique_ptr<dxygl::SvgWriter> svg;
  dxygl::StatisticsSink statistics;
  dxygl::FanOut sinks;
  if (gathers_figures(options)) sinks.add(statistics);
  if (picture) sinks.add(*(svg = std::make_unique<dxygl::SvgWriter>(options.view)));
  dxygl::Plotter plotter(sinks.feed(), dxygl::first_holder(options.pen_table));
  // The glyphs decide the picture and what the figures count as drawn.
  LazyKanjiFont kanji(environment.find_kanji_font, err);
  // A check without --stats does without the font, even when a paper makes it gather figures.
  if (picture || options.stats) plotter.use_outline_font(&kanji);
  const std::optional<LineFault> fault = play_stream(*input.rdbuf(), plotter, options.lenient, err);
  if (const int status = after_reading(options, fault, statistics, svg_to_stdout ? err : out, err); status != EXIT_OK) {
    return status;
  }
  if (!svg) return EXIT_OK;
  return svg_to_stdout ? write_picture_to_stdout(*svg, out, err) : write_picture_to_file(*svg, *options.output, err);
}

}  // namespace

int run_dxyview(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err,
                const RunEnvironment& environment) {
  ViewOptions options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) return usage_error(error, err);
  if (options.help || options.version) {
    out << (options.help ? usage_text() : version_text());
    return EXIT_OK;
  }
  // Declared here because input may point to it and must stay valid until preview returns.
  std::ifstream file;
  std::istream* input = open_input(options.input, in, file, err);
  if (input == nullptr) return EXIT_FAILED;
  return preview(options, environment, *input, out, err);
}

}  // namespace dxyview
