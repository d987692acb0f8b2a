/*
 * Cuts byte strings with LineReader and compares each line's bytes, running number and ending with
 * what is expected. The table cases pass through read_all over a TrickleBuffer with several read
 * sizes, so that a CR LF, or a P and its character, can straddle two reads. The other tests
 * approach MAX_LINE_BYTES from both sides: longer lines are flagged and cut, and a line of just
 * that length is not.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "reader/line_reader.h"
#include "test_streams.h"

namespace dxygl {
namespace {

struct Expected {
  std::string bytes;
  // False where the input ends before a CR LF; the bytes then hold all that was left, even a final
  // CR.
  bool terminated = true;
};

struct SplitCase {
  const char* name;
  std::string input;
  std::vector<Expected> lines;
};

std::vector<SplitCase> split_cases() {
  using namespace std::string_literals;
  // The byte after a leading P belongs to the command, so in "P\r\r\n" the first CR is printed and
  // the second begins the line end. A P directly before CR LF prints nothing: "P\r\n\r\n" is "P"
  // and an empty line, not one line "P\r\n".
  return {
      {"empty input", "", {}},
      {"lines end at CR LF", "^IN\r\nB40\r\nH\r\n", {{"^IN"}, {"B40"}, {"H"}}},
      {"an empty line is a line", "J1\r\n\r\nM0,0\r\n", {{"J1"}, {""}, {"M0,0"}}},
      {"print of a carriage return", "PA\r\nP\r\r\nPB\r\n", {{"PA"}, {"P\r"}, {"PB"}}},
      {"print of a line feed", "P\n\r\nM1,2\r\n", {{"P\n"}, {"M1,2"}}},
      {"lower-case print of a CR", "p\r\r\n", {{"p\r"}}},
      {"print with no character", "P\r\n\r\nH\r\n", {{"P"}, {""}, {"H"}}},
      {"print of a comma and of a P", "P,\r\nPP\r\n", {{"P,"}, {"PP"}}},
      {"Kanji between ESC K and ESC H", "P\x1bK4A;z\x1bH\r\nM1,1\r\n", {{"P\x1bK4A;z\x1bH"}, {"M1,1"}}},
      {"a CR or LF alone does not end a line", "M1,2\nD3,4\rD5\r\n", {{"M1,2\nD3,4\rD5"}}},
      {"last line without CR LF", "H\r\nM1,2", {{"H"}, {"M1,2", false}}},
      {"input ending in a CR", "H\r\nD1,2\r", {{"H"}, {"D1,2\r", false}}},
      {"a lone P at the end", "P", {{"P", false}}},
      {"P and a CR at the end", "P\r", {{"P\r", false}}},
      {"NUL bytes are bytes", "P\0\r\n"s, {{"P\0"s}}},
  };
}

std::vector<Expected> read_all(std::streambuf& in) {
  LineReader reader(in);
  StreamLine line;
  std::vector<Expected> lines;
  int64_t number = 0;
  while (reader.next(line)) {
    EXPECT_EQ(line.number, ++number);
    EXPECT_FALSE(line.too_long);
    // Copied, because the next round fills the same StreamLine again.
    lines.push_back({std::string(line.bytes), line.terminated});
  }
  return lines;
}

TEST(LineReader, SplitsAtCrLfWithThePrintedCharacterTakenWhole) {
  for (const SplitCase& c : split_cases()) {
    // Whole, and in reads so small that every boundary falls between two of them.
    for (size_t bytes_per_read : {size_t{1} << 20, size_t{1}, size_t{2}, size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(bytes_per_read));
      test::TrickleBuffer in(c.input, bytes_per_read);
      const std::vector<Expected> lines = read_all(in);
      ASSERT_EQ(lines.size(), c.lines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].bytes, c.lines[i].bytes) << "line " << i + 1;
        EXPECT_EQ(lines[i].terminated, c.lines[i].terminated) << "line " << i + 1;
      }
    }
  }
}

TEST(LineReader, ReportsAnOverlongLineOnceAndGoesOn) {
  const std::string input = "H\r\n" + std::string(MAX_LINE_BYTES + 10, 'D') + "\r\nM1,2\r\n" +
                            std::string(3 * MAX_LINE_BYTES, 'x');
  test::TrickleBuffer in(input, 5000);
  LineReader reader(in);
  StreamLine line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line.bytes, "H");
  ASSERT_TRUE(reader.next(line));
  EXPECT_TRUE(line.too_long);
  EXPECT_EQ(line.number, 2);
  // The 10 bytes above the limit are dropped, and they do not come back as a line of their own:
  // the next line is M1,2, number 3.
  EXPECT_EQ(line.bytes.size(), MAX_LINE_BYTES);
  ASSERT_TRUE(reader.next(line));
  EXPECT_FALSE(line.too_long);
  EXPECT_EQ(line.bytes, "M1,2");
  EXPECT_EQ(line.number, 3);
  ASSERT_TRUE(reader.next(line));
  EXPECT_TRUE(line.too_long);
  EXPECT_EQ(line.number, 4);
  EXPECT_FALSE(reader.next(line));
}

TEST(LineReader, LineOfExactlyTheLimitIsNoOverlongLine) {
  const std::string longest(MAX_LINE_BYTES, 'D');
  // The CR LF does not count towards the limit.
  std::istringstream in(longest + "\r\n");
  LineReader reader(*in.rdbuf());
  StreamLine line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_FALSE(line.too_long);
  EXPECT_EQ(line.bytes.size(), MAX_LINE_BYTES);
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace dxygl
