/*
 * Feeds a stream's commands to a plotter until the stream ends, the line limit is reached or a
 * fault stops it. state_after_lines runs the same loop with a sink that ignores every event and
 * keeps just the resulting state.
 */
#include "model/play.h"

#include "reader/view_buffer.h"

namespace dxygl {

PlayResult play(CommandReader& reader, Plotter& plotter, const PlayOptions& options) {
  PlayResult result;
  // Checked before reading, so a limit equal to the stream's length stops here with ended still
  // false and the plotter's end() not called.
  while (reader.line_number() < options.line_limit) {
    const LineResult line = reader.next();
    if (line == LineResult::end) {
      plotter.end();
      result.ended = true;
      break;
    }
    if (line == LineResult::fault) {
      if (options.reading == Reading::strict || reader.fault().kmf_metafile) {
        result.fault = reader.fault();
        break;
      }
      if (options.on_fault) options.on_fault(reader.fault());
      // A fault that still leaves a command goes on to execute.
      if (!reader.fault().still_a_command) continue;
    }
    plotter.execute(reader.command(), reader.line_number());
  }
  result.lines = reader.line_number();
  return result;
}

PlayResult play(std::streambuf& in, Plotter& plotter, const PlayOptions& options) {
  CommandReader reader(in);
  return play(reader, plotter, options);
}

StateAfterLines state_after_lines(std::streambuf& in, int64_t lines, const PlotterState& start) {
  Sink nothing;
  Plotter plotter(nothing, start);
  // The reading stays strict by default, so the first fault ends the play.
  PlayOptions options;
  options.line_limit = lines;
  const PlayResult played = play(in, plotter, options);
  return {plotter.state(), played.lines, played.fault};
}

StateAfterLines state_after_lines(std::string_view stream, int64_t lines, const PlotterState& start) {
  ViewBuffer in(stream);
  return state_after_lines(in, lines, start);
}

}  // namespace dxygl
