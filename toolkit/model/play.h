// A stream carried out on the plotter, line by line: what a program over
// the toolkit runs, and the plotter's state after part of a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <streambuf>
#include <string_view>

#include "model/plotter.h"
#include "model/state.h"
#include "reader/command_reader.h"

namespace dxygl {

inline constexpr int64_t ALL_LINES = std::numeric_limits<int64_t>::max();

struct PlayOptions {
  Reading reading = Reading::strict;
  // No line after this one is read; empty lines count.
  int64_t line_limit = ALL_LINES;
  // Reading leniently, called with each faulty line before it is skipped
  // or, when it is still a command, carried out.
  std::function<void(const LineFault&)> on_fault;
};

struct PlayResult {
  int64_t lines = 0;  // the lines read
  // Reading strictly (or whatever the reading, a KMF metafile's first
  // line), the faulty line that ended the play: nothing of it or after it
  // was carried out.
  std::optional<LineFault> fault;
  // The stream ended, and the plotter told its sinks so.
  bool ended = false;
};

// Carries out the stream's commands on the plotter up to the end of the
// stream, the line limit, a KMF metafile's first line or, reading
// strictly, the first faulty line.
PlayResult play(CommandReader& reader, Plotter& plotter, const PlayOptions& options = {});
PlayResult play(std::streambuf& in, Plotter& plotter, const PlayOptions& options = {});

struct StateAfterLines {
  PlotterState state;
  int64_t lines = 0;  // fewer than asked for when the stream is shorter
  std::optional<LineFault> fault;  // a faulty line among them: the state is that before it
};

// The plotter's state after the first `lines` lines of a stream read
// strictly, from the state start.
StateAfterLines state_after_lines(std::streambuf& in, int64_t lines, const PlotterState& start);
StateAfterLines state_after_lines(std::string_view stream, int64_t lines, const PlotterState& start);

}  // namespace dxygl
