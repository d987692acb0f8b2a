/*
 * Sorts a command line into the run's long options and everything else, with the options described
 * by one table. parse_command_line walks argv, keeps ordinary arguments in order and hands each
 * long option to take_long_option, which finds its row, refuses a repeat, settles its value and
 * calls the row's apply function to check and store it. Options may come in any order, so
 * check_combination looks at dependencies only after the last one. take_optimise_options runs the
 * same steps for three of the options and returns the rest untouched. The first fault ends the
 * walk with its message in error.
 */
#include "program/long_options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "numeric/chars.h"

namespace kmf2pl {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A count of command lines: decimal digits only, no sign.
bool parse_line_count(std::string_view text, int64_t& count) {
  if (text.empty()) return false;
  // from_chars would accept a leading minus, so each character is checked first.
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  // A count past the 64-bit range is refused: 9223372036854775807 passes, 9223372036854775808
  // gives an error code.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A holder's number: one or two decimal digits.
bool parse_small_number(std::string_view text, int& number) {
  // Two digits cannot overflow the sum. A number such as 12 passes here and is left for the
  // caller's range check.
  if (text.empty() || text.size() > 2) return false;
  number = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// "268435456", "256M", "2G": bytes, or kibibytes to tebibytes with K, M, G
// or T (either case); more than nothing, and no more than 64-bit counts.
bool parse_memory_size(std::string_view text, uint64_t& bytes) {
  constexpr std::string_view UNITS = "KMGTkmgt";
  int shift = 0;
  const size_t unit = text.empty() ? std::string_view::npos : UNITS.find(text.back());
  if (unit != std::string_view::npos) {
    // The unit's place in UNITS gives the shift: G is at 2 and g at 6, both 2 modulo 4, so 10 * 3
    // = 30 bits. For 256M the shift is 20, and 256 << 20 is 268435456.
    shift = 10 * static_cast<int>(unit % 4 + 1);
    text.remove_suffix(1);
  }
  int64_t count = 0;
  if (!parse_line_count(text, count) || count == 0) return false;
  const auto value = static_cast<uint64_t>(count);
  // Tested before the shift, which would drop the high bits without notice. With T the limit is
  // UINT64_MAX >> 40 = 16777215, so 16777216T is refused.
  if (value > (UINT64_MAX >> shift)) return false;
  bytes = value << shift;
  return true;
}

// The apply functions of options with a required value read *value without a test:
// take_long_option calls them only once it has one. N may be 0.
bool apply_resume(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  int64_t count = 0;
  if (!parse_line_count(*value, count)) {
    error = "--resume=" + std::string(*value) + ": not a number of command lines";
    return false;
  }
  options.resume_after = count;
  return true;
}

bool apply_handshake(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  const std::optional<Handshake> mode = handshake_named(*value);
  if (!mode) {
    error = "--handshake=" + std::string(*value) + ": not a handshake (hardware, xon, query or none)";
    return false;
  }
  options.handshake.mode = *mode;
  return true;
}

bool apply_block(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  if (!parse_block_size(*value, options.handshake.block)) {
    error = "--block=" + std::string(*value) + ": not a block size in bytes (" + std::to_string(MIN_BLOCK) + " to " +
            std::to_string(MAX_BLOCK) + ")";
    return false;
  }
  // The block size alone does not show that the user gave one, and check_combination must know:
  // --handshake may follow this option, so the mode cannot be tested yet.
  options.block_given = true;
  return true;
}

bool apply_answer_timeout(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  if (!parse_seconds(*value, options.handshake.answer_timeout_ms)) {
    error = "--handshake-timeout=" + std::string(*value) + ": not a number of seconds (" +
            seconds_text(MIN_ANSWER_TIMEOUT_MS) + " to " + seconds_text(MAX_ANSWER_TIMEOUT_MS) + ")";
    return false;
  }
  options.answer_timeout_given = true;
  return true;
}

bool apply_send(RunOptions& options, std::optional<std::string_view>, std::string&) {
  options.send = true;
  return true;
}

bool apply_optimise(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  // A bare --optimize means runs. An empty value, "--optimize=", is a value all the same and is
  // refused.
  if (!value || *value == "runs") {
    options.optimise.mode = OptimiseMode::runs;
  } else if (*value == "pens") {
    options.optimise.mode = OptimiseMode::pens;
  } else {
    error = "--optimize=" + std::string(*value) + ": not a way to optimise (runs or pens)";
    return false;
  }
  return true;
}

// "3,1,2": holders 1 to 8, each at most once.
bool apply_pen_order(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  const std::string given = "--pen-order=" + std::string(*value);
  std::vector<int> order;
  std::string_view rest = *value;
  for (;;) {
    // Takes one item a turn: "3,1,2" gives 3, 1 and 2. Without a comma substr(0, npos) is the
    // whole rest. An empty item, from "3,,1" or a trailing comma, fails as a number.
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    int holder = 0;
    if (!parse_small_number(item, holder)) {
      error = given + ": not a list of pen holders (1 to 8, e.g. 3,1,2)";
      return false;
    }
    if (holder < 1 || holder > MAX_PEN_HOLDER) {
      error = given + ": " + std::string(item) + " is no pen holder (1 to 8)";
      return false;
    }
    if (std::find(order.begin(), order.end(), holder) != order.end()) {
      error = given + ": holder " + std::to_string(holder) + " is given twice";
      return false;
    }
    order.push_back(holder);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  options.optimise.pen_order = std::move(order);
  return true;
}

bool apply_optimise_memory(RunOptions& options, std::optional<std::string_view> value, std::string& error) {
  uint64_t bytes = 0;
  if (!parse_memory_size(*value, bytes)) {
    error = "--optimize-memory=" + std::string(*value) + ": not a size (bytes, or with K, M, G or T: 256M, 2G)";
    return false;
  }
  options.optimise.memory_budget = bytes;
  return true;
}

// A row's position is also its index in the seen lists, which are sized from this table. A new
// option needs a row here and an apply function, and the array's length must grow with it.
constexpr std::array<LongOption, 8> LONG_OPTIONS = {{
    {"resume", OptionValue::required, "--resume=N",
     "go on after the stream's first N command lines, the plotter's state restored", false, false, apply_resume},
    {"handshake", OptionValue::required, "--handshake=MODE",
     "pace a serial plotter: hardware, xon, query or none [none]", true, false, apply_handshake},
    {"block", OptionValue::required, "--block=BYTES", "the largest block sent in the query mode [1024]", true, false,
     apply_block},
    {"handshake-timeout", OptionValue::required, "--handshake-timeout=SECONDS",
     "how long the plotter may take to answer in the query mode [5]", true, false, apply_answer_timeout},
    {"send", OptionValue::none, "--send", "send a saved plotter stream: --send STREAM OUTPUT", false, false,
     apply_send},
    {"optimize", OptionValue::optional, "--optimize[=pens]",
     "a shorter plot: less pen-up travel; with pens, one pen change per pen", true, true, apply_optimise},
    {"pen-order", OptionValue::required, "--pen-order=3,1,2", "with --optimize=pens: these pens first", true, true,
     apply_pen_order},
    {"optimize-memory", OptionValue::required, "--optimize-memory=SIZE",
     "the most the optimiser may hold, e.g. 2G [256M]", true, true, apply_optimise_memory},
}};

// These names must match the rows' names above, or take_optimise_options hands the option back as
// a plain argument.
constexpr std::array<std::string_view, 3> OPTIMISE_OPTIONS = {"optimize", "pen-order", "optimize-memory"};

// The options that only go with another.
bool check_combination(const RunOptions& options, std::string& error) {
  if (!options.optimise.pen_order.empty() && options.optimise.mode != OptimiseMode::pens) {
    error = "--pen-order needs --optimize=pens";
    return false;
  }
  if (options.optimise.memory_budget && options.optimise.mode == OptimiseMode::off) {
    error = "--optimize-memory needs --optimize";
    return false;
  }
  if (options.handshake.mode == Handshake::query) return true;
  // Block size and timeout go with the query mode alone. If both were given, the timeout's message
  // is the one that stays. error has to be empty on entry, as the result is read from it.
  if (options.block_given) error = "--block needs --handshake=query";
  if (options.answer_timeout_given) error = "--handshake-timeout needs --handshake=query";
  return error.empty();
}

// Points into LONG_OPTIONS, so that the caller can work out the row's index by subtraction; null
// for an unknown name.
const LongOption* find_option(std::string_view name) {
  for (const LongOption& option : LONG_OPTIONS) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// One long option at argv[i], and its value from argv[i + 1] where it takes
// one and has no "=": i is left on the last argument used.
bool take_long_option(int argc, const char* const argv[], int& i, std::vector<bool>& seen, CommandLine& line) {
  const std::string_view argument = argv[i];
  const size_t equals = argument.find('=');
  const std::string_view name = argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
  const LongOption* option = find_option(name);
  if (option == nullptr) {
    line.error = "unknown option " + quoted(argument.substr(0, equals));
    line.usage_after_error = true;
    return false;
  }
  const auto index = static_cast<size_t>(option - LONG_OPTIONS.data());
  if (seen[index]) {
    line.error = "--" + std::string(option->name) + " given twice";
    return false;
  }
  seen[index] = true;
  const int first = i;
  // Stays empty for an optional value without "=": in "--optimize pens" the word pens is an
  // ordinary argument.
  std::optional<std::string_view> value;
  if (equals != std::string_view::npos) {
    if (option->value == OptionValue::none) {
      line.error = "--" + std::string(option->name) + " takes no value";
      return false;
    }
    value = argument.substr(equals + 1);
  } else if (option->value == OptionValue::required) {
    // A long option is not swallowed as the value: "--resume --send" is an error. Other arguments
    // are, even "-5", which apply then judges.
    if (i + 1 >= argc || is_long_option(argv[i + 1])) {
      line.error = "--" + std::string(option->name) + " needs a value: " + std::string(option->value_name);
      return false;
    }
    value = argv[++i];
  }
  if (!option->apply(line.options, value, line.error)) return false;
  if (option->carried_over) {
    // Repeats the option as typed: a value given as a separate argument makes two entries.
    for (int k = first; k <= i; ++k) line.carried.push_back(argv[k]);
  }
  return true;
}

}  // namespace

std::span<const LongOption> long_options() { return LONG_OPTIONS; }

bool is_long_option(std::string_view argument) {
  if (argument.size() < 3 || argument[0] != '-' || argument[1] != '-') return false;
  const char c = argument[2];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

CommandLine parse_command_line(int argc, const char* const argv[]) {
  CommandLine line;
  std::vector<bool> seen(LONG_OPTIONS.size(), false);
  for (int i = 1; i < argc; ++i) {
    if (!is_long_option(argv[i])) {
      line.arguments.push_back(argv[i]);
      line.carried.push_back(argv[i]);
      continue;
    }
    if (!take_long_option(argc, argv, i, seen, line)) return line;
  }
  check_combination(line.options, line.error);
  return line;
}

std::vector<const char*> take_optimise_options(const std::vector<const char*>& args, OptimiseSettings& settings,
                                               std::string& error) {
  std::vector<const char*> rest;
  std::vector<bool> seen(LONG_OPTIONS.size(), false);
  CommandLine line;
  const auto argc = static_cast<int>(args.size());
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = args[static_cast<size_t>(i)];
    const std::string_view name = argument.substr(0, argument.find('=')).substr(std::min<size_t>(2, argument.size()));
    const bool ours = is_long_option(argument) &&
                      std::find(OPTIMISE_OPTIONS.begin(), OPTIMISE_OPTIONS.end(), name) != OPTIMISE_OPTIONS.end();
    if (!ours) {
      rest.push_back(args[static_cast<size_t>(i)]);
    } else if (!take_long_option(argc, args.data(), i, seen, line)) {
      // settings keeps its old value here, and rest holds only what came before the fault.
      error = line.error;
      return rest;
    }
  }
  check_combination(line.options, error);
  // Copied even when the combination is faulty, so error must be looked at before settings is
  // used.
  settings = line.options.optimise;
  return rest;
}

std::string long_options_help(bool on_terminal) {
  // Laid out as the usage lines are: the names in one column, ": ", the text.
  size_t name_column = 0;
  // Measured over all rows, shown or not, so the column does not move with on_terminal. The
  // longest, --handshake-timeout=SECONDS, has 27 characters and makes it 28.
  for (const LongOption& option : LONG_OPTIONS) name_column = std::max(name_column, option.value_name.size() + 1);
  constexpr std::string_view FIRST = "  long options ";
  std::string help;
  for (const LongOption& option : LONG_OPTIONS) {
    if (option.terminal_help && !on_terminal) continue;
    // The heading goes on the first row shown, whichever that is; later rows get as many spaces.
    help += help.empty() ? FIRST : std::string(FIRST.size(), ' ');
    help += option.value_name;
    help.append(name_column - option.value_name.size(), ' ');
    help += ": ";
    help += option.help;
    help += '\n';
  }
  return help;
}

}  // namespace kmf2pl
