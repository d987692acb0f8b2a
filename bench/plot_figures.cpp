/*
 * Plays the stream through the plotter model into a statistics sink. The totals are read only
 * after play() has returned, because the pen-up distance and the estimated time are both worked
 * out from the finished counts.
 */
#include "plot_figures.h"

#include "base/units.h"
#include "model/play.h"
#include "model/plotter.h"
#include "reader/view_buffer.h"
#include "sinks/statistics.h"

namespace bench {

PlotFigures plot_figures(std::string_view stream, int first_holder) {
  dxygl::StatisticsSink statistics;
  dxygl::Plotter plotter(statistics, first_holder);
  dxygl::ViewBuffer in(stream);
  dxygl::PlayOptions options;
  options.reading = dxygl::Reading::lenient;
  dxygl::play(in, plotter, options);
  const dxygl::Statistics& st = statistics.statistics();
  PlotFigures f;
  f.up_mm = st.up_steps * dxygl::MM_PER_STEP;
  f.pen_changes = st.pen_changes;
  f.lowerings = st.strokes;
  f.seconds = dxygl::estimated_seconds(st, dxygl::Speeds{});
  return f;
}

}  // namespace bench
