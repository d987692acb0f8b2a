// Marks: what two streams draw, compared whatever the order and direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sinks/marks.h"
#include "test_streams.h"

namespace dxygl {
namespace {

using test::crlf_lines;

std::vector<Mark> marks_of(const std::vector<std::string_view>& lines) {
  const StreamMarks marks = collect_marks(crlf_lines(lines), initial_state(1));
  // The message is streamed only when the check fails, which is when there is a fault to read it
  // from.
  EXPECT_FALSE(marks.fault.has_value()) << marks.fault->message;
  return marks.marks;
}

std::vector<std::string> described(const std::vector<Mark>& marks) {
  std::vector<std::string> text;
  for (const Mark& m : marks) text.push_back(describe(m));
  return text;
}

TEST(Marks, EachKindInWords) {
  // The stroke from 10,0 back to 0,0 is told as 0,0 to 10,0, since its direction is no part of the
  // mark; the second pair of the same D goes nowhere and makes the dot. The full circle leaves the
  // pen at its starting point, 5 + 7 = 12 and 6, where the A is printed. With Q1 the next cell
  // lies 100 steps up, at 12,106. Characters have line type 0 in spite of L3, and 13377 is 0x3441,
  // the bytes "4A".
  EXPECT_EQ(described(marks_of({"J2", "L3", "B20", "M10,0", "D0,0,0,0", "C5,6,7,0,360", "S2.50", "Q1", "^SL0.5", "PA",
                                "P\x1bK4A\x1bH"})),
            (std::vector<std::string>{
                "segment 0,0 to 10,0 with pen 2, line type 3, line scale 20",
                "dot at 0,0 with pen 2, line type 3, line scale 20",
                "circle C5,6,7,0,360,5 with pen 2, line type 3, line scale 20",
                "character 65 at 12,6, size 2.5 mm, direction 1, slant 0.5 with pen 2, line type 0, line scale 20",
                "JIS character 13377 at 12,106, size 2.5 mm, direction 1, slant 0.5 with pen 2, line type 0, line scale 20",
            }));
}

TEST(Marks, TheSameDrawingInAnotherOrderAndDirectionMakesTheSameMarks) {
  // Each mark carries the pen it was drawn with, so both streams must draw the circle and the text
  // under J3 and the strokes under J2; only the order within and between these groups is free.
  const std::vector<Mark> plain = marks_of({"J2", "M0,0", "D100,0,100,100", "M50,50", "D50,50", "J3", "C0,0,10,0,360",
                                            "M500,500", "PAB", "J2", "M7,7", "D8,8"});
  // The circle first, with its chord angle written out; strokes reversed
  // and split.
  const std::vector<Mark> reordered = marks_of({"J3", "C0,0,10,0,360,5", "M500,500", "PAB", "J2", "M8,8", "D7,7",
                                                "M100,100", "D100,0", "D0,0", "M50,50", "D50,50"});
  EXPECT_TRUE(compare_marks(plain, reordered).same());
}

TEST(Marks, DifferencesAreCountedAndTold) {
  // The same segment twice on purpose: marks are compared with their number of repeats, not as a
  // set.
  const std::vector<Mark> plain = marks_of({"J2", "M0,0", "D10,0", "M0,0", "D10,0"});
  struct Case {
    std::vector<std::string_view> lines;
    // Marks of the plain stream that have no partner in the case's stream; extra holds the
    // reverse.
    std::vector<std::string> missing;
    std::vector<std::string> extra;
  };
  const std::string segment = "segment 0,0 to 10,0 with pen 2, line type 0, line scale 40";
  // In the second case one D passes over the segment three times, to 10,0, back and again, so one
  // pass is left over against the plain two. In the last case the first stroke finds its partner,
  // and only the one drawn after L1 differs.
  const Case cases[] = {
      // Drawn once where the plain stream draws it twice.
      {{"J2", "M0,0", "D10,0"}, {segment}, {}},
      {{"J2", "M0,0", "D10,0,0,0,10,0"}, {}, {segment}},
      // Another pen, another line type.
      {{"J3", "M0,0", "D10,0", "M0,0", "D10,0"},
       {segment, segment},
       {"segment 0,0 to 10,0 with pen 3, line type 0, line scale 40",
        "segment 0,0 to 10,0 with pen 3, line type 0, line scale 40"}},
      {{"J2", "M0,0", "D10,0", "L1", "M0,0", "D10,0"},
       {segment},
       {"segment 0,0 to 10,0 with pen 2, line type 1, line scale 40"}},
  };
  for (const Case& c : cases) {
    const MarkDifference d = compare_marks(plain, marks_of(c.lines));
    EXPECT_EQ(described(d.missing), c.missing) << c.lines.back();
    EXPECT_EQ(described(d.extra), c.extra) << c.lines.back();
  }
}

TEST(Marks, CharactersAndCirclesDifferByEveryMeasure) {
  const std::vector<Mark> plain = marks_of({"S2.50", "M0,0", "PA", "C0,0,10,0,360"});
  // Each stream changes one measure. The first five alter the character (place, size, direction,
  // slant, code), the last three the circle (chord angle, sense of the sweep, pen). The circle has
  // its own centre, so moving the pen to 1,0 leaves it as it was.
  const std::vector<std::vector<std::string_view>> others = {
      {"S2.50", "M1,0", "PA", "C0,0,10,0,360"},          {"S2.60", "M0,0", "PA", "C0,0,10,0,360"},
      {"S2.50", "Q2", "M0,0", "PA", "C0,0,10,0,360"},    {"S2.50", "^SL0.1", "M0,0", "PA", "C0,0,10,0,360"},
      {"S2.50", "M0,0", "PB", "C0,0,10,0,360"},          {"S2.50", "M0,0", "PA", "C0,0,10,0,360,10"},
      {"S2.50", "M0,0", "PA", "C0,0,10,360,0"},          {"S2.50", "M0,0", "PA", "J2", "C0,0,10,0,360"},
  };
  for (const auto& lines : others) {
    const MarkDifference d = compare_marks(plain, marks_of(lines));
    // The altered mark counts once on each side, as the old one missing and the new one extra,
    // while the other mark still pairs up.
    EXPECT_EQ(d.missing.size(), 1u) << crlf_lines(lines);
    EXPECT_EQ(d.extra.size(), 1u) << crlf_lines(lines);
  }
}

TEST(Marks, AFaultyStreamIsTold) {
  const StreamMarks marks = collect_marks(crlf_lines({"M0,0", "D1,1", "D2"}), initial_state(1));
  ASSERT_TRUE(marks.fault.has_value());
  // D2 has half a pair of coordinates. The segment drawn before it is kept.
  EXPECT_EQ(marks.fault->line, 3);
  EXPECT_EQ(marks.marks.size(), 1u);
}

}  // namespace
}  // namespace dxygl
