/*
 * Looks through a conversion's arguments for those it would ignore or read in an unexpected way,
 * and reports each as a general finding; it converts nothing and changes no setting.
 * split_arguments() comes first and separates the output name from the options. check_arguments()
 * then walks the options, catches a value split off by a space, reports strays, and hands the rest
 * to check_option(), which picks a check by the option's letter. The pieces are views into the
 * caller's strings, which must outlive them.
 */
#include "check/argument_check.h"

#include <array>
#include <cstdint>
#include <string>

#include "program/options.h"
#include "conversion/settings.h"
#include "numeric/chars.h"
#include "numeric/decimal.h"

namespace kmf2pl::check {
namespace {

// The index is the colour's number and also the place of its digit after -C: in -C123 the 2 stands
// at index 1 and gives blue holder 2.
constexpr std::array<std::string_view, COLOUR_COUNT> COLOUR_NAMES = {"black", "blue", "red",    "magenta",
                                                                     "green", "cyan", "yellow", "white"};
constexpr int MAX_HOLDER = 8;
// The letters that check_option() has a case for; the two must be kept in step, or a stray
// argument will be described wrongly.
constexpr std::string_view OPTION_LETTERS = "CWNFXY";
constexpr std::string_view WIDTH_ZERO =
    "the pen width is read as 0 mm, and the fills are drawn 1 step (0.025 mm) apart";

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Unlike all_digits(), this is true for empty text, so a pen width with nothing after it raises no
// finding.
bool is_blank(std::string_view text) {
  for (char c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}

std::string option_text(std::string_view option) { return "option " + quoted(option); }

// The argument that a conversion would take as the value of a lone -C, -W,
// -X or -Y written with a space between.
bool is_separate_value(char letter, std::string_view next) {
  switch (letter) {
    case 'C': return all_digits(next);
    case 'W': return !next.empty() && decimal_length(next) == next.size();
    case 'X':
    // One leading minus is allowed, so -X followed by -40 counts as a split value and not as two
    // options. A lone "-" leaves no digits and is refused, and the test for empty text comes
    // before next[0] is read.
    case 'Y': return all_digits(next.substr(!next.empty() && next[0] == '-' ? 1 : 0));
    default: return false;
  }
}

// What -C, -W, -X or -Y does without a value.
std::string_view lone_option_effect(char letter) {
  switch (letter) {
    case 'W': return WIDTH_ZERO;
    case 'X':
    case 'Y': return "it moves nothing";
    default: return "it has no effect";
  }
}

void check_pen_table(std::string_view option, std::string_view digits, Findings& findings) {
  if (digits.empty() || !is_digit(digits[0])) {
    findings.general(option_text(option) + " names no pen holder" +
                     (digits.empty() ? std::string() : " (" + quoted(digits.substr(0, 1)) + " is no digit)") +
                     " and has no effect");
    return;
  }
  // Stops at the first character that is no digit or after eight digits, and i then tells which.
  // -C12x stops with i at 2, so colours 2 to 7 keep their holders; -C123456789 stops at 8 and the
  // 9 is ignored. -C12 simply ends, which is no finding.
  size_t i = 0;
  for (; i < digits.size() && i < COLOUR_NAMES.size() && is_digit(digits[i]); ++i) {
    const int holder = digits[i] - '0';
    const std::string colour = "colour " + std::to_string(i) + " (" + std::string(COLOUR_NAMES[i]) + ")";
    if (holder == 0) {
      findings.general(option_text(option) + ": " + colour +
                       " gets holder 0, which holds no pen: it is drawn without a pen");
    } else if (holder > MAX_HOLDER) {
      findings.general(option_text(option) + ": " + colour + " gets holder " + std::to_string(holder) +
                       ", which the plotter does not have (holders 1 to 8)");
    }
  }
  if (i < digits.size() && i < COLOUR_NAMES.size()) {
    findings.general(option_text(option) + " ends at " + quoted(digits.substr(i, 1)) + ", which is no digit: colours " +
                     std::to_string(i) + " to 7 keep their holders");
  } else if (i < digits.size()) {
    findings.general(option_text(option) + ": only 8 digits are read, one for each colour; " +
                     quoted(digits.substr(i)) + " is ignored");
  }
}

void check_pen_width(std::string_view option, std::string_view width, Findings& findings) {
  const size_t length = decimal_length(width);
  if (length == 0) {
    findings.general(option_text(option) + " has no pen width" +
                     (width.empty() ? std::string() : " (" + quoted(width) + " is no number)") + ": " +
                     std::string(WIDTH_ZERO));
    return;
  }
  // Blanks after the number pass in silence; other text is reported, but the width before it is
  // still checked.
  if (!is_blank(width.substr(length))) {
    findings.general(option_text(option) + ": " + quoted(width.substr(length)) + " after the width is ignored");
  }
  // Computed with the conversion's own functions, so the finding shows the pitch that results from
  // the width. A pitch of 2 steps or more is not reported.
  const int16_t pitch = pitch_for_pen_width(parse_decimal(width));
  if (pitch < 1) {
    findings.general(
        option_text(option) + ": the fill pitch for this pen width comes out as " + std::to_string(pitch) +
        " steps, which the fills raise to 1 step (0.025 mm): they are drawn far denser than any pen needs");
  } else if (pitch == 1) {
    findings.general(option_text(option) +
                     ": the fill pitch for this pen width is 1 step (0.025 mm): the fills are drawn far denser than "
                     "any pen needs");
  }
}

// As the offset options read their number: a "-" anywhere makes it
// negative, every other character that is no digit is skipped.
void check_offset(std::string_view option, char letter, std::string_view text, Findings& findings) {
  std::string digits;
  bool negative = false;
  for (char c : text) {
    if (c == '-') negative = true;
    if (is_digit(c)) digits += c;
  }
  const std::string name = std::string("-") + letter;
  if (digits.empty()) {
    findings.general(option_text(option) + " has no number and moves nothing");
    return;
  }
  const std::string read = (negative ? "-" : "") + digits;
  // Compares what is left after the skipping with what was written: "1-2a" is read as "-12" and
  // reported, "+40" is read as "40" and reported, while "-40" comes out unchanged.
  if (read != text) {
    findings.general(option_text(option) + " is read as " + name + read +
                     ": only digits and a leading \"-\" belong after " + name);
  }
  // The number's tenfold in 0.01 mm must fit 32 bits, or the offset stays.
  if (digits.size() > 9 || std::stoll(digits) * 10 > INT32_MAX) {
    // The limit falls between 214748364, whose tenfold of 2147483640 still fits, and 214748365.
    // The length is tested first, so std::stoll() is given nine digits at most and cannot
    // overflow.
    findings.general(option_text(option) + ": the offset is too large and is left unchanged");
  }
}

void check_option(std::string_view option, Findings& findings) {
  // The cut comes before all other checks, so that they judge only the part that is read.
  if (option.size() > OPTION_CHARS) {
    findings.general(option_text(option) + " is longer than " + std::to_string(OPTION_CHARS) + " characters: only " +
                     quoted(option.substr(0, OPTION_CHARS)) + " is read");
    option = option.substr(0, OPTION_CHARS);
  }
  if (option.size() < 2) {
    findings.general(option_text(option) + " names no option and is ignored");
    return;
  }
  const char letter = upper(option[1]);
  const std::string_view value = option.substr(2);
  switch (letter) {
    case 'C': check_pen_table(option, value, findings); break;
    case 'W': check_pen_width(option, value, findings); break;
    case 'N':
      if (value.empty() || upper(value[0]) != 'F') {
        findings.general(option_text(option) + " has no effect: only -NF turns filling off");
      }
      break;
    case 'F':
      if (value.empty() || upper(value[0]) != 'W') {
        findings.general(option_text(option) + " has no effect: only -FW fills white shapes");
      }
      break;
    case 'X':
    case 'Y': check_offset(option, letter, value, findings); break;
    default:
      findings.general(option_text(option) + " is unknown and ignored: the options are -C, -W, -NF, -FW, -X and -Y");
      break;
  }
}

// An argument among the options that does not begin as an option does: an
// output name, most likely, in the wrong place.
void check_stray_argument(std::string_view arg, const CheckArguments& arguments, Findings& findings) {
  // An argument whose second character is an option letter is not called ignored, since
  // check_option() goes on to examine it. Without an output name the first option stands in its
  // place: after the input, -C1 out.plt would write to a file named -C1, which the message points
  // out.
  std::string message =
      quoted(arg) + " stands among the options, where a conversion reads it as an option" +
      (arg.size() >= 2 && OPTION_LETTERS.find(upper(arg[1])) != std::string_view::npos ? std::string()
                                                                                       : " and ignores it");
  if (!arguments.output && !arguments.options.empty()) {
    message +=
        "; the output belongs right after the input: a conversion given these arguments writes its stream "
        "to a file named " +
        quoted(arguments.options.front());
  }
  findings.general(message);
}

void check_output_name(std::string_view output, Findings& findings) {
  struct Device {
    std::string_view name;
    std::string_view what;
  };
  constexpr Device DEVICES[] = {
      {"PRN", "the printer port"}, {"AUX", "the serial port"}, {"NUL", "the output that discards the stream"}};
  for (const Device& device : DEVICES) {
    // The exact upper-case name is the device and needs no finding. Equal lengths are required
    // before the loop, which indexes both names together; "prn" is therefore reported and
    // "prn.plt" is not.
    if (output == device.name || output.size() != device.name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < output.size(); ++i) same = same && upper(output[i]) == device.name[i];
    if (same) {
      findings.general("the output " + quoted(output) + " is a file of that name: " + std::string(device.what) +
                       " is named " + quoted(device.name) + ", in upper case");
    }
  }
}

}  // namespace

CheckArguments split_arguments(std::span<const char* const> after_input) {
  CheckArguments arguments;
  for (size_t i = 0; i < after_input.size(); ++i) {
    const std::string_view arg = after_input[i];
    // Only the first argument can be the output, and only if it is not empty and does not begin
    // with "-". One that begins with "/" is taken as the output here, though later it would pass
    // as an option.
    if (i == 0 && !arg.empty() && arg[0] != '-') {
      arguments.output = arg;
    } else {
      arguments.options.push_back(arg);
    }
  }
  return arguments;
}

void check_arguments(const CheckArguments& arguments, Findings& findings) {
  if (arguments.output) check_output_name(*arguments.output, findings);
  const std::vector<std::string_view>& options = arguments.options;
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string_view option = options[i];
    if (option.size() == 2 && i + 1 < options.size() && is_separate_value(upper(option[1]), options[i + 1])) {
      findings.general(option_text(option) + " has no value: " + std::string(lone_option_effect(upper(option[1]))) +
                       "; " + quoted(options[i + 1]) + " after it is read as an option of its own: write " +
                       quoted(std::string(option) + std::string(options[i + 1])));
      // Steps over the value as well, so that it is not reported again as a stray argument. For -W
      // 0.3 the finding advises -W0.3.
      ++i;
      continue;
    }
    // Both "-" and "/" introduce an option. A stray whose second character is an option letter
    // goes on to check_option() too, because it would be read as that option: "scale" is checked
    // like -Cale.
    if (!option.empty() && option[0] != '-' && option[0] != '/') {
      check_stray_argument(option, arguments, findings);
      // Its letter most often names no option: that is said already.
      if (option.size() < 2 || OPTION_LETTERS.find(upper(option[1])) == std::string_view::npos) continue;
    }
    check_option(option, findings);
  }
}

}  // namespace kmf2pl::check
