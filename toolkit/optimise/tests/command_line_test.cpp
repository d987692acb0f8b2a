/*
 * Feeds single command lines to the reader and checks the kind it settles on, the numbers it
 * extracts and, for decimals, both the value and the text as written. A separate test walks the
 * characters of a print argument, where escape sequences switch between one-byte and two-byte
 * characters. The reader fills a command object that the caller owns and may use again.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace dxygl::optimise {
namespace {

struct LineCase {
  std::string_view line;
  LineKind kind;
  std::vector<int32_t> numbers;
};

TEST(CommandLine, KindsAndNumbers) {
  const LineCase cases[] = {
      {"", LineKind::empty, {}},
      {"^IN", LineKind::initialise, {}},
      {"^in", LineKind::initialise, {}},
      {"^INX", LineKind::unknown, {}},
      {"B40", LineKind::line_scale, {40}},
      {"B-1", LineKind::unknown, {}},
      {"H", LineKind::home, {}},
      {"H1", LineKind::unknown, {}},
      {"L-6", LineKind::line_type, {-6}},
      {"L7", LineKind::unknown, {}},
      {"J8", LineKind::select_pen, {8}},
      {"J9", LineKind::unknown, {}},
      {"m1,2,3,4", LineKind::move, {1, 2, 3, 4}},
      {"M3400,1800,", LineKind::move, {3400, 1800}},
      {"M1,2,3", LineKind::unknown, {}},
      {"M1,,2", LineKind::unknown, {}},
      {"M", LineKind::unknown, {}},
      {"R-10,+5", LineKind::relative_move, {-10, 5}},
      {"D32767,-32768", LineKind::draw, {32767, -32768}},
      {"D32768,0", LineKind::unknown, {}},
      {"D1,2 ", LineKind::unknown, {}},
      {"C1,2,3,0,360", LineKind::circle, {1, 2, 3, 0, 360}},
      {"C1,2,3,0,360,10", LineKind::circle, {1, 2, 3, 0, 360, 10}},
      {"C1,2,3,0,360,0", LineKind::unknown, {}},
      {"C1,2,3,0", LineKind::unknown, {}},
      {"Q5", LineKind::direction, {5}},
      {"S2.80", LineKind::char_size, {}},
      {"S", LineKind::unknown, {}},
      {"S1001", LineKind::unknown, {}},
      {"^SL", LineKind::slant, {}},
      {"^SL0.5", LineKind::slant, {}},
      {"^SLx", LineKind::unknown, {}},
      {"PHello", LineKind::print, {}},
      {"P", LineKind::print, {}},
      {"P\x1bK%Z\x1bH", LineKind::print, {}},
      {"P\x1bK%Z", LineKind::unknown, {}},
      {"P\x1bK%\x1bH", LineKind::unknown, {}},
      {"X1", LineKind::unknown, {}},
      {"^PA", LineKind::unknown, {}},
  };
  // Shared by all the cases, so numbers left over from an earlier line would show: after
  // "m1,2,3,4", the line "M3400,1800," must give two numbers, not four.
  CommandLine command;
  for (const LineCase& c : cases) {
    read_command_line(c.line, command);
    EXPECT_EQ(command.kind, c.kind) << "\"" << c.line << "\"";
    // An empty list in a case means the numbers are not compared, not that they must be empty.
    if (c.kind != LineKind::unknown && !c.numbers.empty()) {
      EXPECT_EQ(command.numbers, c.numbers) << c.line;
    }
  }
}

TEST(CommandLine, DecimalsKeepHowTheyWereWritten) {
  CommandLine command;
  // The sign and the trailing zero stay in the argument, though the value is plain 2.8.
  read_command_line("S+2.80", command);
  EXPECT_EQ(command.value, 2.8);
  EXPECT_EQ(command.argument, "+2.80");
  read_command_line("^SL-.5", command);
  EXPECT_EQ(command.value, -0.5);
  EXPECT_EQ(command.argument, "-.5");
}

TEST(CommandLine, PrintedCharactersAndKanji) {
  std::vector<std::pair<uint16_t, bool>> seen;
  EXPECT_TRUE(for_each_printed_char("a\x1bK%Z%s\x1bHb", [&](PrintedChar c) { seen.emplace_back(c.code, c.kanji); }));
  // Between the escapes two bytes make one code, the first as the high byte: '%' is 0x25 and 'Z'
  // is 0x5A, giving 0x255A. The escapes themselves are not reported.
  const std::vector<std::pair<uint16_t, bool>> expected = {{'a', false}, {0x255A, true}, {0x2573, true}, {'b', false}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace dxygl::optimise
