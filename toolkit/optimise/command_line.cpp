/*
 * Turns the text of one line into a kind and checked arguments. The first character picks the
 * path: a caret goes to a reader of its own, while a letter is looked up and its arguments are
 * then parsed from index 1 by a small cursor class. A parsing step that fails makes the whole line
 * unknown. The caller's CommandLine is reset at the start, yet a line that ends as unknown may
 * leave partly read arguments in it, so the kind has to be looked at first.
 */
#include "command_line.h"

#include <charconv>

namespace dxygl::optimise {
namespace {

// The range of a signed 16-bit integer; integer() refuses anything outside it.
constexpr int32_t NUMBER_MIN = -32768;
constexpr int32_t NUMBER_MAX = 32767;
// Sizes and slants beyond this draw nothing a sheet could hold.
constexpr double DECIMAL_LIMIT = 1000;

// ASCII letters only, whatever the locale; other bytes come back unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after a command letter: numbers with optional signs, separated by
// commas, one trailing comma allowed.
class Arguments {
 public:
  Arguments(std::string_view line, size_t start) : line_(line), pos_(start) {}

  bool at_end() const { return pos_ >= line_.size(); }

  // Moves pos_ and sets value only on success, so a failed call leaves the cursor where it was.
  // Blanks are not skipped: "M 1,2" fails at the space.
  bool integer(int32_t& value) {
    size_t i = pos_;
    bool negative = false;
    if (i < line_.size() && (line_[i] == '-' || line_[i] == '+')) negative = line_[i++] == '-';
    const size_t digits = i;
    int64_t n = 0;
    while (i < line_.size() && is_digit(line_[i])) {
      // Growth stops once n is above 32768, so no run of digits can overflow: n never exceeds
      // 327689, and the range test below still refuses it. 32768 itself must be reachable for
      // "-32768".
      if (n <= NUMBER_MAX + 1) n = n * 10 + (line_[i] - '0');  // past the range it need not grow
      ++i;
    }
    if (i == digits) return false;
    if (negative) n = -n;
    if (n < NUMBER_MIN || n > NUMBER_MAX) return false;
    value = static_cast<int32_t>(n);
    pos_ = i;
    return true;
  }

  // Needs at least one number. "1,2," gives 1 and 2, but "1,,2" fails since integer() finds no
  // digit after the first comma.
  bool integer_list(std::vector<int32_t>& values) {
    values.clear();
    for (;;) {
      int32_t v = 0;
      if (!integer(v)) return false;
      values.push_back(v);
      if (at_end()) return true;
      if (line_[pos_] != ',') return false;
      ++pos_;
      if (at_end()) return true;  // the trailing comma
    }
  }

  // A decimal number with an optional fraction, to the end of the line.
  bool decimal(double& value, std::string_view& written) {
    size_t i = pos_;
    if (i < line_.size() && (line_[i] == '-' || line_[i] == '+')) ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    size_t digits = 0;
    while (i < line_.size() && is_digit(line_[i])) ++i, ++digits;
    if (i < line_.size() && line_[i] == '.') {
      ++i;
      while (i < line_.size() && is_digit(line_[i])) ++i, ++digits;
    }
    if (digits == 0 || i != line_.size()) return false;
    // from_chars takes no "+" and needs no locale.
    const size_t from = line_[pos_] == '+' ? pos_ + 1 : pos_;
    // value is written before the limit is tested, so it can hold a refused number when this
    // returns false.
    const auto result = std::from_chars(line_.data() + from, line_.data() + i, value);
    if (result.ec != std::errc() || value < -DECIMAL_LIMIT || value > DECIMAL_LIMIT) return false;
    written = line_.substr(pos_);
    pos_ = i;
    return true;
  }

 private:
  std::string_view line_;
  size_t pos_;
};

bool single_in_range(Arguments& args, CommandLine& command, int32_t low, int32_t high) {
  return args.integer_list(command.numbers) && command.numbers.size() == 1 && command.numbers[0] >= low &&
         command.numbers[0] <= high;
}

bool valid_arguments(std::string_view line, CommandLine& command) {
  Arguments args(line, 1);
  switch (command.kind) {
    case LineKind::home:
      return args.at_end();
    case LineKind::line_scale:
      return single_in_range(args, command, 0, NUMBER_MAX);
    case LineKind::line_type:
      return single_in_range(args, command, -MAX_LINE_TYPE, MAX_LINE_TYPE);
    case LineKind::select_pen:
      return single_in_range(args, command, 0, MAX_HOLDER);
    case LineKind::direction:
      return single_in_range(args, command, NUMBER_MIN, NUMBER_MAX);
    case LineKind::move:
    case LineKind::relative_move:
    case LineKind::draw:
      // Coordinates come in pairs, so "D1,2,3" is refused; an empty list has already failed in
      // integer_list().
      return args.integer_list(command.numbers) && command.numbers.size() % 2 == 0;
    case LineKind::circle: {
      if (!args.integer_list(command.numbers)) return false;
      const size_t n = command.numbers.size();
      // The sixth number, the chord angle, may be left out.
      return n == 5 || (n == 6 && command.numbers[5] >= 1 && command.numbers[5] <= 360);
    }
    case LineKind::char_size:
      return args.decimal(command.value, command.argument);
    case LineKind::print:
      command.argument = line.substr(1);
      // The visitor does nothing: the walk is made for its result alone. "P" without text passes.
      return for_each_printed_char(command.argument, [](PrintedChar) {});
    default:
      return false;
  }
}

// Expects a line that is not empty and a kind already set to unknown, which stays unless a command
// matches. Short lines are padded with '\0', which equals no letter.
void read_caret(std::string_view line, CommandLine& command) {
  char key[3] = {upper(line[0]), line.size() > 1 ? upper(line[1]) : '\0', line.size() > 2 ? upper(line[2]) : '\0'};
  if (key[1] == 'I' && key[2] == 'N' && line.size() == 3) {
    command.kind = LineKind::initialise;
  } else if (key[1] == 'S' && key[2] == 'L') {
    // "^SL" alone sets the slant back to none.
    Arguments args(line, 3);
    command.kind = LineKind::slant;
    if (!args.at_end() && !args.decimal(command.value, command.argument)) command.kind = LineKind::unknown;
  }
}

LineKind letter_kind(char letter) {
  switch (upper(letter)) {
    case 'B': return LineKind::line_scale;
    case 'H': return LineKind::home;
    case 'L': return LineKind::line_type;
    case 'J': return LineKind::select_pen;
    case 'M': return LineKind::move;
    case 'R': return LineKind::relative_move;
    case 'D': return LineKind::draw;
    case 'C': return LineKind::circle;
    case 'S': return LineKind::char_size;
    case 'Q': return LineKind::direction;
    case 'P': return LineKind::print;
    default: return LineKind::unknown;
  }
}

}  // namespace

void read_command_line(std::string_view line, CommandLine& command) {
  command.numbers.clear();
  command.value = 0;
  command.argument = {};
  command.kind = LineKind::unknown;
  if (line.empty()) {
    command.kind = LineKind::empty;
  } else if (line[0] == '^') {
    read_caret(line, command);
  } else {
    command.kind = letter_kind(line[0]);
    // A known letter with bad arguments also ends here: "J9" is above MAX_HOLDER and so unknown.
    if (command.kind != LineKind::unknown && !valid_arguments(line, command)) command.kind = LineKind::unknown;
  }
}

}  // namespace dxygl::optimise
