// The line that ends a run stopped before the end of its input: how much of
// the stream reached the output, from where in the input, and the command
// that goes on from there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kmf2pl {

struct StopPoint {
  int64_t lines_sent = 0;  // whole command lines of the stream
  // The input line that the last of them came from, when known.
  std::optional<int32_t> input_line;
};

// After the message that ends a run, when the device took part of a line.
inline constexpr std::string_view CUT_OFF =
    "kmf2pl: the last command line was cut off: reset the plotter before the next plot.\n";

// "kmf2pl: --resume=N: the stream has only LINES command lines" and a line
// feed.
std::string resume_past_end(int64_t resume_after, int64_t lines);

// The argument as a POSIX shell reads it back: as it stands when it holds
// only characters no shell takes apart, else in single quotes.
std::string shell_quoted(std::string_view argument);

// "kmf2pl: 48213 command lines sent, up to line 1234 of drawing.kmf; to go
// on: kmf2pl drawing.kmf AUX -W0.5 --resume=48213" and a line feed.
// carried: the arguments the command repeats, in order.
std::string where_stopped(const StopPoint& point, std::string_view program, std::string_view input,
                          std::span<const char* const> carried);

}  // namespace kmf2pl
