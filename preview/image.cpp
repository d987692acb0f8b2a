#include "image.h"

#include <filesystem>
#include <optional>
#include <string>

#include "base/number_text.h"
#include "kanji_font.h"
#include "model/plotter.h"
#include "playing.h"
#include "raster/raster_sink.h"
#include "run.h"
#include "sinks/fan_out.h"
#include "sinks/sheet_view.h"
#include "sinks/statistics.h"
#include "two_pass_input.h"

namespace dxyview {
namespace {

using dxygl::CairoCanvas;
using dxygl::number_text;

int failed(const std::string& message, std::ostream& err) {
  err << PROGRAM << ": " << message << '\n';
  return EXIT_FAILED;
}

// The dpi asked for, or the largest that a PNG of the area can have, with a
// warning; below 1 dpi open_png says what is wrong.
double png_dpi(double asked, const dxygl::SheetArea& area, std::ostream& err) {
  const double largest = CairoCanvas::largest_dpi(area);
  if (asked <= largest || largest < 1) return asked;
  err << PROGRAM << ": warning: a PNG of " << number_text(area.width_mm, 1) << " x "
      << number_text(area.height_mm, 1) << " mm at " << number_text(asked, 3)
      << " dpi would have more pixels than can be made; drawn at " << number_text(largest, 0) << " dpi\n";
  return largest;
}

dxygl::ByteOutput picture_output(const ViewOptions& options, PictureFormat format, std::ostream& out) {
  if (!options.output || *options.output == "-") {
    return dxygl::ByteOutput::borrow(out, "the " + std::string(format_name(format)) + " to standard output");
  }
  return dxygl::ByteOutput::create_when_written(*options.output, "\"" + *options.output + "\"");
}

CairoCanvas::Opened open_canvas(const ViewOptions& options, PictureFormat format, const dxygl::SheetBox& sheet,
                                std::ostream& out, std::ostream& err) {
  const dxygl::SheetArea area = dxygl::sheet_area(sheet);
  dxygl::ByteOutput target = picture_output(options, format, out);
  if (format == PictureFormat::pdf) return CairoCanvas::open_pdf(std::move(target), area);
  return CairoCanvas::open_png(std::move(target), area, png_dpi(options.dpi, area, err));
}

// One pass over the stream: the pass's own sink, the figures on the pass
// that tells the faults, Japanese text from the run's font.
struct Pass {
  dxygl::Sink& sink;
  dxygl::StatisticsSink* statistics;  // nullptr: the figures are another pass's
  Warnings warnings;
};

std::optional<dxygl::LineFault> play_pass(const ViewOptions& options, std::streambuf& input, const Pass& pass,
                                          LazyKanjiFont& kanji, std::ostream& err) {
  dxygl::FanOut sinks;
  if (pass.statistics != nullptr) sinks.add(*pass.statistics);
  sinks.add(pass.sink);
  dxygl::Plotter plotter(sinks.feed(), dxygl::first_holder(options.pen_table));
  plotter.use_outline_font(&kanji);
  return play_stream(input, plotter, options.lenient, err, pass.warnings);
}

}  // namespace

// A canvas is made for its sheet: the paper, or else the drawing's extent,
// which a first pass over the stream finds; that pass also gives the
// figures and tells the faults, and the drawing pass keeps quiet.
int preview_image(const ViewOptions& options, PictureFormat format, const RunEnvironment& environment,
                  std::istream& input, std::ostream& out, std::ostream& err) {
  const bool to_stdout = !options.output || *options.output == "-";
  std::ostream& figures = to_stdout ? err : out;
  LazyKanjiFont kanji(environment.find_kanji_font, err);
  dxygl::StatisticsSink statistics;
  dxygl::StatisticsSink* counting = gathers_figures(options) ? &statistics : nullptr;
  Warnings drawing = Warnings::told;

  std::error_code ec;
  TwoPassInput source(input, options.input != "-" && std::filesystem::is_regular_file(options.input, ec));
  std::string error;
  dxygl::ExtentSink extent(options.view);
  std::streambuf* drawn = input.rdbuf();
  if (!options.view.paper) {
    std::streambuf* first = source.first(error);
    if (first == nullptr) return failed(error, err);
    const std::optional<dxygl::LineFault> fault =
        play_pass(options, *first, {extent, counting, Warnings::told}, kanji, err);
    if (const int status = after_reading(options, fault, statistics, figures, err); status != EXIT_OK) return status;
    counting = nullptr;
    drawing = Warnings::unsaid;
    if ((drawn = source.second(error)) == nullptr) return failed(error, err);
  }

  CairoCanvas::Opened opened = open_canvas(options, format, extent.sheet(), out, err);
  if (!opened.canvas) return failed(opened.error, err);
  dxygl::RasterSink sink(*opened.canvas, options.view);
  const std::optional<dxygl::LineFault> fault = play_pass(options, *drawn, {sink, counting, drawing}, kanji, err);
  if (drawing == Warnings::told) {
    if (const int status = after_reading(options, fault, statistics, figures, err); status != EXIT_OK) return status;
  } else if (fault) {
    // Read strictly, the stream had no fault the first time.
    return failed("the stream changed while it was read: line " + std::to_string(fault->line) + ": " + fault->message,
                  err);
  }
  if (const std::string written = sink.finish(); !written.empty()) return failed(written, err);
  if (opened.canvas->pdf_is_picture()) {
    err << PROGRAM << ": note: more than " << CairoCanvas::PDF_VECTOR_SEGMENTS
        << " segments: the PDF holds the drawing as a picture of "
        << number_text(CairoCanvas::pdf_picture_dpi(dxygl::sheet_area(extent.sheet())), 0) << " dpi\n";
  }
  return EXIT_OK;
}

}  // namespace dxyview
