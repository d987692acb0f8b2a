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
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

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

constexpr std::array<LongOption, 5> LONG_OPTIONS = {{
    {"resume", OptionValue::required, "--resume=N",
     "go on after the stream's first N command lines, the plotter's state restored", false, apply_resume},
    {"handshake", OptionValue::required, "--handshake=MODE",
     "pace a serial plotter: hardware, xon, query or none [none]", true, apply_handshake},
    {"block", OptionValue::required, "--block=BYTES", "the largest block sent in the query mode [1024]", true,
     apply_block},
    {"handshake-timeout", OptionValue::required, "--handshake-timeout=SECONDS",
     "how long the plotter may take to answer in the query mode [5]", true, apply_answer_timeout},
    {"send", OptionValue::none, "--send", "send a saved plotter stream: --send STREAM OUTPUT", false, apply_send},
}};

// The options that only go with another.
bool check_combination(const RunOptions& options, std::string& error) {
  if (options.handshake.mode == Handshake::query) return true;
  if (options.block_given) error = "--block needs --handshake=query";
  if (options.answer_timeout_given) error = "--handshake-timeout needs --handshake=query";
  return error.empty();
}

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
  std::optional<std::string_view> value;
  if (equals != std::string_view::npos) {
    if (option->value == OptionValue::none) {
      line.error = "--" + std::string(option->name) + " takes no value";
      return false;
    }
    value = argument.substr(equals + 1);
  } else if (option->value == OptionValue::required) {
    if (i + 1 >= argc || is_long_option(argv[i + 1])) {
      line.error = "--" + std::string(option->name) + " needs a value: " + std::string(option->value_name);
      return false;
    }
    value = argv[++i];
  }
  if (!option->apply(line.options, value, line.error)) return false;
  if (option->carried_over) {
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

std::string long_options_help() {
  // Laid out as the usage lines are: the names in one column, ": ", the text.
  size_t name_column = 0;
  for (const LongOption& option : LONG_OPTIONS) name_column = std::max(name_column, option.value_name.size() + 1);
  constexpr std::string_view FIRST = "  long options ";
  std::string help;
  for (const LongOption& option : LONG_OPTIONS) {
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
