#include "image.h"

#include <filesystem>
#include <optional>
#include <string>

#include "base/number_text.h"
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

// What one pass over the stream feeds: the figures (on the pass that tells
// the faults) and the pass's own sink.
bool play_pass(const ViewOptions& options, std::streambuf& input, dxygl::Sink& sink,
               dxygl::StatisticsSink* statistics, Warnings warnings, std::ostream& err) {
  dxygl::FanOut sinks;
  if (statistics != nullptr) sinks.add(*statistics);
  sinks.add(sink);
  dxygl::Plotter plotter(sinks.feed(), dxygl::first_holder(options.pen_table));
  return play_stream(input, plotter, options.lenient, err, warnings);
}

}  // namespace

// A canvas is made for its sheet: the paper, or else the drawing's extent,
// which a first pass over the stream finds; that pass also gives the
// figures and tells the faults, and the drawing pass keeps quiet.
int preview_image(const ViewOptions& options, PictureFormat format, std::istream& input, std::ostream& out,
                  std::ostream& err) {
  const bool to_stdout = !options.output || *options.output == "-";
  std::ostream& figures = to_stdout ? err : out;
  dxygl::StatisticsSink statistics;
  dxygl::StatisticsSink* counting = options.stats ? &statistics : nullptr;
  auto write_figures = [&] {
    if (counting != nullptr) write_statistics(figures, statistics.statistics(), options.speeds, options.view.paper);
  };

  std::error_code ec;
  TwoPassInput source(input, options.input != "-" && std::filesystem::is_regular_file(options.input, ec));
  std::string error;
  dxygl::ExtentSink extent(options.view);
  std::streambuf* drawn = input.rdbuf();
  Warnings warnings = Warnings::told;
  if (!options.view.paper) {
    std::streambuf* first = source.first(error);
    if (first == nullptr) return failed(error, err);
    if (!play_pass(options, *first, extent, counting, Warnings::told, err)) return EXIT_FAILED;
    write_figures();
    counting = nullptr;
    warnings = Warnings::unsaid;
    if ((drawn = source.second(error)) == nullptr) return failed(error, err);
  }

  CairoCanvas::Opened opened = open_canvas(options, format, extent.sheet(), out, err);
  if (!opened.canvas) return failed(opened.error, err);
  dxygl::RasterSink sink(*opened.canvas, options.view);
  if (!play_pass(options, *drawn, sink, counting, warnings, err)) return EXIT_FAILED;
  write_figures();
  if (const std::string written = sink.finish(); !written.empty()) return failed(written, err);
  if (opened.canvas->pdf_is_picture()) {
    err << PROGRAM << ": note: more than " << CairoCanvas::PDF_VECTOR_SEGMENTS
        << " segments: the PDF holds the drawing as a picture of "
        << number_text(CairoCanvas::pdf_picture_dpi(dxygl::sheet_area(extent.sheet())), 0) << " dpi\n";
  }
  return EXIT_OK;
}

}  // namespace dxyview
