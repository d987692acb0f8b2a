// The run's own options: long options, "--" and a word, which may stand
// anywhere on the command line.  Every other argument keeps its place and
// its meaning: the first two are the input and the output, the rest go to
// apply_option in order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/handshake.h"

namespace kmf2pl {

// How the stream is put in a shorter order before it is sent (--optimize).
enum class OptimiseMode : uint8_t {
  off,
  runs,  // within each run of one pen; the colours keep their order
  pens,  // each pen's strokes of a plot together, one pen change per pen
};

inline constexpr int MAX_PEN_HOLDER = 8;

struct OptimiseSettings {
  OptimiseMode mode = OptimiseMode::off;
  // --pen-order: these holders first, in this order (pens only).
  std::vector<int> pen_order;
  // --optimize-memory: what the optimiser may hold at once, in bytes;
  // unset, the optimiser's own default.
  std::optional<uint64_t> memory_budget;
};

// What the long options chose; a run without them has all of these unset.
struct RunOptions {
  // --resume=N: the first N command lines of the stream are not sent.
  std::optional<int64_t> resume_after;
  // --handshake, --block, --handshake-timeout; the last two only go with
  // the query mode.
  HandshakeSettings handshake;
  bool block_given = false;
  bool answer_timeout_given = false;
  // --send: the input is a saved plotter stream, sent as it is.
  bool send = false;
  OptimiseSettings optimise;
};

enum class OptionValue : uint8_t {
  none,      // --name
  required,  // --name=value, or --name value
  optional,  // --name, or --name=value
};

struct LongOption {
  std::string_view name;  // after the "--"
  OptionValue value;
  std::string_view value_name;  // in the help: "--resume=N"
  std::string_view help;
  // Whether the command that goes on after a stop repeats the option.
  bool carried_over;
  // Whether the help after an unknown option shows it only on a terminal:
  // the lines it showed before the option came stay as they were.
  bool terminal_help;
  // Takes the value (none when the option stands without one); false,
  // with a message naming the option, for a value that will not do.
  bool (*apply)(RunOptions& options, std::optional<std::string_view> value, std::string& error);
};

std::span<const LongOption> long_options();

// "--" and a letter.  "--", "---x" and "--5" are no long options: they are
// passed on like any other argument.
bool is_long_option(std::string_view argument);

struct CommandLine {
  std::vector<const char*> arguments;  // input, output, then the -X options
  // Every argument after the program's name that a command going on from
  // a stop repeats, in the order given.
  std::vector<const char*> carried;
  RunOptions options;
  std::string error;  // empty when the command line is sound
  // An unknown option: the usage follows the message.
  bool usage_after_error = false;
};

CommandLine parse_command_line(int argc, const char* const argv[]);

// The optimiser's options (--optimize, --pen-order, --optimize-memory)
// taken out of args wherever they stand, read as parse_command_line reads
// them, for a mode that reads the other arguments itself (--check).
// Returns what they leave, in order; error is set for a faulty one.
std::vector<const char*> take_optimise_options(const std::vector<const char*>& args, OptimiseSettings& settings,
                                               std::string& error);

// The lines that follow the usage text after an unknown option; on a
// terminal, with every option.
std::string long_options_help(bool on_terminal = false);

}  // namespace kmf2pl
