/*
 * Turns one line of plotter text into a Command, or into a message that says what is wrong and at
 * which byte. A line starting with a caret goes to the caret parser; otherwise its first letter
 * picks the kind, and the kind decides how the rest is scanned and which ranges hold. Failure
 * travels as a false return through every step, with the text and the ran_out flag collected in
 * one ParseError. The innermost step words the fault, and the outer ones put the command's name
 * before it. A Command's content counts only when parsing returned true.
 */
#include "reader/command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/ascii.h"

namespace dxygl {
namespace {

constexpr char ESC = '\x1b';
constexpr int32_t NUMBER_MIN = -32768;
constexpr int32_t NUMBER_MAX = 32767;
// Sizes and slants beyond this draw nothing a sheet could hold.
constexpr double DECIMAL_LIMIT = 1000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte as a message shows it: printable ASCII as itself, else in hex.
std::string shown(char c) {
  // A plain char may be signed, so a byte such as 0xE9 would otherwise compare as negative and
  // print with its sign extended.
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7F) return std::string(1, c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  return hex;
}

// Indices count from 0 and messages from 1, so the command letter is byte 1.
std::string at_byte(size_t index) { return " at byte " + std::to_string(index + 1); }

}  // namespace

std::string shown_bytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += shown(c);
  return text;
}

namespace {

// What is wrong with a line, and whether it is only that the line ended
// before its command did.
struct ParseError {
  // Refers to the caller's string, so a message is written straight into it; that string must
  // outlive this object.
  std::string& text;
  bool ran_out = false;
};

// Reads the text after a command letter: numbers with optional signs,
// separated by commas, one trailing comma allowed.
class ArgumentScanner {
 public:
  // start is an offset into the whole line, 1 after a letter and 3 after a caret name, which lets
  // error positions count from the line's beginning.
  ArgumentScanner(std::string_view line, size_t start) : line_(line), pos_(start) {}

  bool at_end() const { return pos_ >= line_.size(); }

  // Works on a local index and moves pos_ only on success, so value is untouched by a failure and
  // the message points at the number's start, sign included.
  bool integer(int32_t& value, ParseError& error) {
    size_t i = pos_;
    bool negative = false;
    if (i < line_.size() && (line_[i] == '-' || line_[i] == '+')) negative = line_[i++] == '-';
    const size_t digits = i;
    // Past the range the magnitude need not grow: it stays at one beyond
    // the largest that either sign allows.
    constexpr uint32_t BEYOND_RANGE = -NUMBER_MIN + 1;
    uint32_t magnitude = 0;
    for (; i < line_.size(); ++i) {
      // Unsigned subtraction wraps for characters below '0', so the one test against 9 stops at
      // those as well as at letters.
      const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(line_[i])) - '0';
      if (digit > 9) break;
      // Capping at 32769 keeps the product within 32 bits however many digits follow. "40000" goes
      // 4, 40, 400, 4000, 32769 and is refused below, while "-32768" reaches 32768 and passes.
      magnitude = std::min(magnitude * 10 + digit, BEYOND_RANGE);
    }
    // In "M10,-" the sign is the last byte, so the line ran out; in "M10,-x" it did not.
    if (i == digits) return expected_number(error, i >= line_.size());
    const int64_t n = negative ? -int64_t{magnitude} : int64_t{magnitude};
    if (n < NUMBER_MIN || n > NUMBER_MAX) {
      error.text = "number out of range" + at_byte(pos_);
      return false;
    }
    value = static_cast<int32_t>(n);
    pos_ = i;
    return true;
  }

  // A decimal number with an optional fraction, as the size and the slant
  // are written.
  bool decimal(double& value, ParseError& error) {
    // The extent of the number is settled here before it is converted, so an exponent is not taken
    // in: "1e5" reads as 1 and the "e" is left for end() to refuse.
    size_t i = pos_;
    if (i < line_.size() && (line_[i] == '-' || line_[i] == '+')) ++i;
    size_t digits = 0;
    while (i < line_.size() && is_digit(line_[i])) ++i, ++digits;
    if (i < line_.size() && line_[i] == '.') {
      ++i;
      while (i < line_.size() && is_digit(line_[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers and a
    // lone sign is not.
    if (digits == 0) return expected_number(error, i >= line_.size());
    // from_chars takes no "+" and needs no locale.
    const size_t from = line_[pos_] == '+' ? pos_ + 1 : pos_;
    // Writes value before the limit is checked, so unlike integer() a refused number can leave it
    // changed.
    const auto result = std::from_chars(line_.data() + from, line_.data() + i, value);
    if (result.ec != std::errc() || value < -DECIMAL_LIMIT || value > DECIMAL_LIMIT) {
      error.text = "number out of range" + at_byte(pos_);
      return false;
    }
    pos_ = i;
    return true;
  }

  // Numbers up to the end of the line, each after a comma but the first.
  bool integer_list(std::vector<int32_t>& values, ParseError& error) {
    values.clear();
    for (;;) {
      int32_t v = 0;
      if (!integer(v, error)) return false;
      values.push_back(v);
      if (at_end()) return true;
      // "10 20" stops here at the blank, while "10,,20" fails in integer() at the second comma.
      if (line_[pos_] != ',') return unexpected(error);
      ++pos_;
      if (at_end()) return true;  // the trailing comma
    }
  }

  bool end(ParseError& error) { return at_end() || unexpected(error); }

  // Needs pos_ to be inside the line, so callers test at_end() first. The result is always false,
  // for callers to return directly.
  bool unexpected(ParseError& error) const {
    const char c = line_[pos_];
    if (c == '\n' || c == '\r') {
      error.text = std::string(c == '\n' ? "line feed" : "carriage return") + at_byte(pos_) +
                   " (lines end with CR LF)";
    } else {
      error.text = "unexpected \"" + shown(c) + "\"" + at_byte(pos_);
    }
    return false;
  }

 private:
  // at_line_end: the line ends where the number's digits should begin.
  bool expected_number(ParseError& error, bool at_line_end) const {
    // A character that could not begin a number is named itself; a comma or a bare sign gets the
    // "expected a number" message instead.
    if (!at_end() && line_[pos_] != ',' && !is_digit(line_[pos_]) && line_[pos_] != '-' &&
        line_[pos_] != '+') {
      return unexpected(error);
    }
    error.text = "expected a number" + at_byte(pos_);
    error.ran_out = at_line_end;
    return false;
  }

  // A view only: the line's bytes must stay in place while the scanner is in use.
  std::string_view line_;
  size_t pos_;
};

// The resize must come first, as integer() writes into element 0.
bool single_integer(ArgumentScanner& args, Command& command, ParseError& error) {
  command.numbers.resize(1);
  return args.integer(command.numbers[0], error) && args.end(error);
}

bool pairs(ArgumentScanner& args, Command& command, ParseError& error) {
  if (!args.integer_list(command.numbers, error)) return false;
  // "M10,20,30" has an x without its y, which more text could supply, hence ran_out. The list is
  // never empty here, since integer_list() fails without a first number.
  if (command.numbers.size() % 2 != 0) {
    error.text = "expected pairs of numbers, got " + std::to_string(command.numbers.size());
    error.ran_out = true;
    return false;
  }
  return true;
}

// Both bounds are allowed. ran_out stays unset, because the number was read whole.
bool in_range(int32_t value, int32_t low, int32_t high, const char* what, ParseError& error) {
  if (value >= low && value <= high) return true;
  error.text = std::string(what) + " " + std::to_string(value) + " out of range " + std::to_string(low) +
               " to " + std::to_string(high);
  return false;
}

// Holds for signed and unsigned char alike: bytes from 0x80 up fall below the lower bound or above
// the upper one.
bool is_jis_byte(char c) { return c >= 0x21 && c <= 0x7E; }

// The characters of a print command.  ESC K switches to two-byte JIS X 0208
// codes, ESC H back to single bytes; any other byte is a character.
bool print_text(std::string_view line, Command& command, ParseError& error) {
  command.text.clear();
  bool kanji = false;
  size_t i = 1;
  while (i < line.size()) {
    // An ESC before anything but K or H is no switch: among single bytes it is kept as a
    // character, and in Kanji text the code byte check refuses it.
    if (line[i] == ESC && i + 1 < line.size() && (line[i + 1] == 'K' || line[i + 1] == 'H')) {
      kanji = line[i + 1] == 'K';
      i += 2;
      continue;
    }
    if (!kanji) {
      command.text.push_back({static_cast<unsigned char>(line[i]), false});
      ++i;
      continue;
    }
    if (!is_jis_byte(line[i])) {
      error.text = "byte " + shown(line[i]) + at_byte(i) + " is no JIS X 0208 code byte";
      return false;
    }
    // A switch between the two bytes of a code is an error in the line itself; only a missing last
    // byte means the line was cut short.
    if (i + 1 >= line.size() || line[i + 1] == ESC) {
      error.text = "Kanji text with an odd number of bytes";
      error.ran_out = i + 1 >= line.size();
      return false;
    }
    if (!is_jis_byte(line[i + 1])) {
      error.text = "byte " + shown(line[i + 1]) + at_byte(i + 1) + " is no JIS X 0208 code byte";
      return false;
    }
    // The first byte goes high: 0x34 then 0x41 gives 0x3441.
    const auto high = static_cast<uint16_t>(static_cast<unsigned char>(line[i]) << 8);
    command.text.push_back({static_cast<uint16_t>(high | static_cast<unsigned char>(line[i + 1])), true});
    i += 2;
  }
  if (kanji) {
    error.text = "Kanji text not closed by ESC H";
    error.ran_out = true;
    return false;
  }
  return true;
}

bool parse_caret(std::string_view line, Command& command, ParseError& error) {
  // substr() gives fewer than three characters for a short line, which then matches neither name.
  // The original spelling is kept for the message and the upper-case key for comparing.
  const std::string name{line.substr(0, 3)};
  std::string key = name;
  for (char& c : key) c = ascii_upper(c);
  ArgumentScanner args(line, 3);
  if (key == "^IN") {
    command.kind = CommandKind::initialise;
    if (args.end(error)) return true;
  } else if (key == "^SL") {
    command.kind = CommandKind::slant;
    // "^SL" alone sets the slant back to none.
    if (args.at_end() || (args.decimal(command.value, error) && args.end(error))) return true;
  } else {
    error.text = "unknown command \"" + shown_bytes(name) + "\"";
    // "^" or "^S": a caret command still to be named.
    error.ran_out = key.size() < 3 && (std::string_view("^IN").starts_with(key) ||
                                       std::string_view("^SL").starts_with(key));
    return false;
  }
  // Reached only by a known name with bad arguments; unknown names have returned above with their
  // own message.
  error.text = std::string("malformed ") + key + " command: " + error.text;
  return false;
}

// The reverse of letter_command(), so a new letter has to be added to both. The kinds without a
// letter do not get here, as parse_line() calls this only after a letter was recognised.
const char* letter_name(CommandKind kind) {
  switch (kind) {
    case CommandKind::line_scale: return "B";
    case CommandKind::home: return "H";
    case CommandKind::line_type: return "L";
    case CommandKind::select_pen: return "J";
    case CommandKind::move: return "M";
    case CommandKind::relative_move: return "R";
    case CommandKind::draw: return "D";
    case CommandKind::circle: return "C";
    case CommandKind::char_size: return "S";
    case CommandKind::direction: return "Q";
    case CommandKind::print: return "P";
    case CommandKind::empty:
    case CommandKind::initialise:
    case CommandKind::slant:
      break;
  }
  return "";
}

// The kind of a command named by its letter, in either case; false for a
// letter that names none.
bool letter_command(char letter, CommandKind& kind) {
  switch (ascii_upper(letter)) {
    case 'B': kind = CommandKind::line_scale; return true;
    case 'H': kind = CommandKind::home; return true;
    case 'L': kind = CommandKind::line_type; return true;
    case 'J': kind = CommandKind::select_pen; return true;
    case 'M': kind = CommandKind::move; return true;
    case 'R': kind = CommandKind::relative_move; return true;
    case 'D': kind = CommandKind::draw; return true;
    case 'C': kind = CommandKind::circle; return true;
    case 'S': kind = CommandKind::char_size; return true;
    case 'Q': kind = CommandKind::direction; return true;
    case 'P': kind = CommandKind::print; return true;
    default: return false;
  }
}

bool parse_arguments(std::string_view line, Command& command, ParseError& error) {
  ArgumentScanner args(line, 1);
  switch (command.kind) {
    case CommandKind::home:
      return args.end(error);
    case CommandKind::line_scale:
      // The range check relies on && to run only once numbers[0] has been read.
      return single_integer(args, command, error) &&
             in_range(command.numbers[0], 0, NUMBER_MAX, "line scale", error);
    case CommandKind::line_type:
      return single_integer(args, command, error) &&
             in_range(command.numbers[0], -MAX_LINE_TYPE, MAX_LINE_TYPE, "line type", error);
    case CommandKind::select_pen:
      return single_integer(args, command, error) &&
             in_range(command.numbers[0], 0, MAX_HOLDER, "pen holder", error);
    case CommandKind::direction:
      return single_integer(args, command, error);
    case CommandKind::move:
    case CommandKind::relative_move:
    case CommandKind::draw:
      return pairs(args, command, error);
    case CommandKind::circle: {
      if (!args.integer_list(command.numbers, error)) return false;
      const size_t n = command.numbers.size();
      // Too few numbers may be a line cut short, but a seventh cannot be mended by more text. With
      // five, the test below does not touch numbers[5].
      if (n != 5 && n != 6) {
        error.text = "expected 5 or 6 numbers, got " + std::to_string(n);
        error.ran_out = n < 5;
        return false;
      }
      return n == 5 || in_range(command.numbers[5], 1, 360, "chord angle", error);
    }
    case CommandKind::char_size:
      return args.decimal(command.value, error) && args.end(error);
    case CommandKind::print:
      return print_text(line, command, error);
    case CommandKind::empty:
    case CommandKind::initialise:
    case CommandKind::slant:
      break;
  }
  return true;
}

bool parse_line(std::string_view line, Command& command, ParseError& error) {
  // Clears what an earlier line left, so one Command can serve many lines. The kind is not reset:
  // after an unknown command it is still the previous one.
  command.numbers.clear();
  command.text.clear();
  command.value = 0;
  if (line.empty()) {
    command.kind = CommandKind::empty;
    return true;
  }
  if (line[0] == '^') return parse_caret(line, command, error);
  if (!letter_command(line[0], command.kind)) {
    error.text = "unknown command \"" + shown(line[0]) + "\"";
    return false;
  }
  if (parse_arguments(line, command, error)) return true;
  // "m10" becomes "malformed M command: expected pairs of numbers, got 1"; ran_out passes through
  // unchanged.
  error.text = std::string("malformed ") + letter_name(command.kind) + " command: " + error.text;
  return false;
}

}  // namespace

// ran_out is set on every call, but error is written only on failure, so a success leaves any
// older text in it.
bool parse_command(std::string_view line, Command& command, std::string& error, bool& ran_out) {
  ParseError fault{error};
  const bool parsed = parse_line(line, command, fault);
  ran_out = !parsed && fault.ran_out;
  return parsed;
}

// For callers with no use for whether the line merely ended too early.
bool parse_command(std::string_view line, Command& command, std::string& error) {
  bool ran_out = false;
  return parse_command(line, command, error, ran_out);
}

}  // namespace dxygl
