/*
 * Table-driven checks of parse_command, which turns one line into a Command or returns false with
 * an error text. Good lines are compared by kind and integers, by decimal value or by printed
 * characters, bad ones by their exact message. The last table asks a separate question of the same
 * parser: whether a line was refused only because it stopped too soon. Every case parses into a
 * fresh Command and error string, so nothing carries over from the case before.
 */
#include <gtest/gtest.h>

#include "reader/command.h"

namespace dxygl {
namespace {

struct NumbersCase {
  std::string line;
  CommandKind kind;
  // In the order of the line, and only those that stand on it: a "C" with five numbers yields
  // five, the absent chord angle is not filled in here.
  std::vector<int32_t> numbers;
};

TEST(ParseCommand, ReadsEveryLineTheConverterSends) {
  // Besides plain lines the table holds the edges: both 16-bit limits, a lower-case letter, a
  // leading plus, "-0" read as 0, and a single comma after the last number.
  const NumbersCase cases[] = {
      {"", CommandKind::empty, {}},
      {"^IN", CommandKind::initialise, {}},
      {"B40", CommandKind::line_scale, {40}},
      {"H", CommandKind::home, {}},
      {"L0", CommandKind::line_type, {0}},
      {"L-3", CommandKind::line_type, {-3}},
      {"J8", CommandKind::select_pen, {8}},
      {"J0", CommandKind::select_pen, {0}},
      {"M0,11800", CommandKind::move, {0, 11800}},
      {"M-32768,32767", CommandKind::move, {-32768, 32767}},
      {"R0,-26", CommandKind::relative_move, {0, -26}},
      {"D800,400", CommandKind::draw, {800, 400}},
      {"D410,410,790,410,790,790,410,790", CommandKind::draw, {410, 410, 790, 410, 790, 790, 410, 790}},
      // The box outline ends its move and its draw with a comma.
      {"M400,400,", CommandKind::move, {400, 400}},
      {"D800,400,800,800,400,800,400,400,", CommandKind::draw, {800, 400, 800, 800, 400, 800, 400, 400}},
      {"C2000,2000,400,0,360", CommandKind::circle, {2000, 2000, 400, 0, 360}},
      {"C0,0,-2,0,360,10", CommandKind::circle, {0, 0, -2, 0, 360, 10}},
      {"Q0", CommandKind::direction, {0}},
      {"Q-1", CommandKind::direction, {-1}},
      {"m+5,-0", CommandKind::move, {5, 0}},
  };
  for (const NumbersCase& c : cases) {
    SCOPED_TRACE(c.line);
    Command command;
    std::string error;
    // ASSERT rather than EXPECT: after a refused line the kind and numbers would tell nothing, so
    // the test stops and prints the parser's own message.
    ASSERT_TRUE(parse_command(c.line, command, error)) << error;
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.numbers, c.numbers);
  }
}

TEST(ParseCommand, ReadsSizesAndSlantsAsDecimals) {
  // "^SL" without a number is a slant of 0, whereas "S" without one is an error in the table of
  // bad lines further down.
  const std::pair<std::string, double> cases[] = {
      {"S2.80", 2.8}, {"S3.08", 3.08}, {"S0.00", 0}, {"S12", 12}, {"^SL0", 0}, {"^SL0.2", 0.2}, {"^SL", 0},
      {"^sl-0.5", -0.5},
  };
  for (const auto& [line, value] : cases) {
    SCOPED_TRACE(line);
    Command command;
    std::string error;
    ASSERT_TRUE(parse_command(line, command, error)) << error;
    // Equal to within a few units in the last place, so the parser may build the decimal in its
    // own way.
    EXPECT_DOUBLE_EQ(command.value, value);
  }
}

// Parses a "P" line and returns its characters. It uses EXPECT because gtest's ASSERT macros work
// only in functions returning void, so after a failure it still returns whatever text there is.
std::vector<PrintedChar> printed(std::string_view line) {
  Command command;
  std::string error;
  EXPECT_TRUE(parse_command(line, command, error)) << error;
  EXPECT_EQ(command.kind, CommandKind::print);
  return command.text;
}

TEST(ParseCommand, PrintTakesTheRestOfTheLineAsCharacters) {
  using V = std::vector<PrintedChar>;
  EXPECT_EQ(printed("PA"), (V{{'A', false}}));
  // After "P" a lone CR or LF is a character to print, while in the table of bad lines the same
  // bytes after numbers are refused.
  EXPECT_EQ(printed("P\r"), (V{{'\r', false}}));
  EXPECT_EQ(printed("P\n"), (V{{'\n', false}}));
  EXPECT_EQ(printed("P,"), (V{{',', false}}));
  EXPECT_EQ(printed("P"), V{});
  // The byte must come out as 0xB1, not as the negative number it would be where char is signed.
  EXPECT_EQ(printed("P\xb1"), (V{{0xB1, false}}));
  // An ESC that opens no Kanji text is a character of its own.
  EXPECT_EQ(printed("P\x1b"), (V{{0x1B, false}}));
  // ESC K opens Kanji text and ESC H closes it, and neither is printed. In between two bytes make
  // one code, high byte first: "4A" is 0x34 0x41, so 0x3441.
  EXPECT_EQ(printed("P\x1bK4A;z\x1bH"), (V{{0x3441, true}, {0x3B7A, true}}));
  EXPECT_EQ(printed("P\x1bK\x1bH"), V{});
  EXPECT_EQ(printed("Pa\x1bK!!\x1bHb"), (V{{'a', false}, {0x2121, true}, {'b', false}}));
}

TEST(ParseCommand, NamesTheFaultOfABadLine) {
  // Bytes count from 1 and include the command's own letters: in "M10,,20" the second comma is
  // byte 5, where a number should begin. A number out of range is reported at its first byte. An
  // odd count of Kanji bytes is named ahead of a missing ESC H, as "P\x1bK4" shows.
  const std::pair<std::string, std::string> cases[] = {
      {"Z", "unknown command \"Z\""},
      {"\x01", "unknown command \"\\x01\""},
      {"^XX1", "unknown command \"^XX\""},
      {"^I", "unknown command \"^I\""},
      {"^IN1", "malformed ^IN command: unexpected \"1\" at byte 4"},
      {"M", "malformed M command: expected a number at byte 2"},
      {"M10", "malformed M command: expected pairs of numbers, got 1"},
      {"M10,,20", "malformed M command: expected a number at byte 5"},
      {",M10", "unknown command \",\""},
      {"M,10,20", "malformed M command: expected a number at byte 2"},
      {"M10 ,20", "malformed M command: unexpected \" \" at byte 4"},
      {"D1,2,,", "malformed D command: expected a number at byte 6"},
      {"D1,2;", "malformed D command: unexpected \";\" at byte 5"},
      {"M1,2\nD3,4", "malformed M command: line feed at byte 5 (lines end with CR LF)"},
      {"D1,2\r", "malformed D command: carriage return at byte 5 (lines end with CR LF)"},
      {"M32768,0", "malformed M command: number out of range at byte 2"},
      {"R0,--26", "malformed R command: expected a number at byte 4"},
      {"Hx", "malformed H command: unexpected \"x\" at byte 2"},
      {"J9", "malformed J command: pen holder 9 out of range 0 to 8"},
      {"J", "malformed J command: expected a number at byte 2"},
      {"J1,2", "malformed J command: unexpected \",\" at byte 3"},
      {"L7", "malformed L command: line type 7 out of range -6 to 6"},
      {"B-1", "malformed B command: line scale -1 out of range 0 to 32767"},
      {"C1,2,3,0", "malformed C command: expected 5 or 6 numbers, got 4"},
      {"C1,2,3,0,360,0", "malformed C command: chord angle 0 out of range 1 to 360"},
      {"S", "malformed S command: expected a number at byte 2"},
      {"S2.-80", "malformed S command: unexpected \"-\" at byte 4"},
      {"S2000", "malformed S command: number out of range at byte 2"},
      {"^SLx", "malformed ^SL command: unexpected \"x\" at byte 4"},
      {"P\x1bK4A", "malformed P command: Kanji text not closed by ESC H"},
      {"P\x1bK4\x1bH", "malformed P command: Kanji text with an odd number of bytes"},
      {"P\x1bK4", "malformed P command: Kanji text with an odd number of bytes"},
      {"P\x1bK4\r\x1bH", "malformed P command: byte \\x0D at byte 5 is no JIS X 0208 code byte"},
      {"P\x1bK\xb4\xc1\x1bH", "malformed P command: byte \\xB4 at byte 4 is no JIS X 0208 code byte"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    Command command;
    std::string error;
    EXPECT_FALSE(parse_command(line, command, error));
    // The whole text is compared, so a change of wording, quoting or byte position in the parser
    // must be made here too.
    EXPECT_EQ(error, message);
  }
}

TEST(ParseCommand, TellsALineThatEndsBeforeItsCommandFromOneThatIsWrong) {
  // True where more bytes could still complete the command. "^S" may yet become "^SL", but no
  // command begins with "^X". "D5335,601,53" lacks the second number of a pair, while seven
  // numbers after "C" are already too many.
  const std::pair<std::string, bool> cases[] = {
      {"D5335,601,53", true},  {"D5335,601,53,", true}, {"D", true},         {"D5,-", true},
      {"M1,", true},           {"M1,2", false},         {"C1,2,3", true},    {"C1,2,3,4,5,6,7", false},
      {"J", true},             {"S", true},             {"S-.", true},       {"^", true},
      {"^S", true},            {"^i", true},            {"^X", false},       {"P\x1bK4A", true},
      {"P\x1bK4", true},       {"P\x1bK4\x1bH", false}, {"Z", false},       {"D1,x", false},
      {"M1,2\nD3,4", false},   {"J9", false},           {"M32768,0", false}, {"H", false},
  };
  for (const auto& [line, cut] : cases) {
    SCOPED_TRACE(line);
    Command command;
    std::string error;
    // Starts as the opposite of what is expected, so a parser that leaves the flag unset fails the
    // case in either direction.
    bool ran_out = !cut;
    const bool parsed = parse_command(line, command, error, ran_out);
    EXPECT_EQ(ran_out, cut);
    // These two are the table's only complete lines; the others must be refused, cut short or not.
    EXPECT_EQ(parsed, line == "M1,2" || line == "H") << error;
  }
}

}  // namespace
}  // namespace dxygl
