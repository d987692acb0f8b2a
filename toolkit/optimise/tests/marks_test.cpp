/*
 * Checks that two streams compare as equal when they draw the same marks, however their lines are
 * written, and as different when a mark changes, goes missing or is repeated. A plain stream is
 * built from numbered parts, and each case swaps some of them before the two are compared. The
 * last tests pin down the wording of the report and use the tally directly, without a stream.
 */
#include "marks.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "drawings.h"

namespace dxygl::optimise {
namespace {

using testing::lines;

// The plain stream in parts; each case writes some of them another way.
const std::vector<std::string> PARTS = {
    lines({"^IN", "J1"}), lines({"M0,0", "D10,0,10,10"}), lines({"M5,5", "D5,5"}), lines({"C100,100,50,0,360"}),
    lines({"S2.80", "M200,200", "PAB"}), lines({"J2", "L-2", "M300,300", "D400,300"}), lines({"XYZ"}),
};

struct ChangeCase {
  const char* what;
  std::map<size_t, std::string> instead;  // part -> what stands there
  bool same;
};

// Parts are joined in index order, with a replacement wherever the map has one. An empty
// replacement drops the part, as {6, ""} does with the unknown line.
std::string stream_of(const std::map<size_t, std::string>& instead) {
  std::string out;
  for (size_t i = 0; i < PARTS.size(); ++i) out += instead.contains(i) ? instead.at(i) : PARTS[i];
  return out;
}

// What must count as the same drawing and what must not.
TEST(DrawingCheck, SeesEveryChangeToWhatIsDrawn) {
  const std::string plain = stream_of({});
  // Pen, line type and the like carry over from one part to the next, so a replacement must leave
  // them as the later parts expect. The case with pen 3 ends in "J1" for this reason: without it,
  // the circle and the text after it would change pen too.
  const ChangeCase cases[] = {
      {"a stroke the other way round", {{1, lines({"M10,10", "D10,0,0,0"})}}, true},
      {"a stroke cut in two", {{1, lines({"M0,0", "D10,0", "M10,0", "D10,10"})}}, true},
      {"strokes in another order", {{1, PARTS[2]}, {2, PARTS[1]}}, true},
      {"a circle with its chord angle written out", {{3, lines({"C100,100,50,0,360,5"})}}, true},
      {"a character size written another way", {{4, lines({"S2.8", "M200,200", "PAB"})}}, true},
      {"characters one by one", {{4, lines({"S2.80", "M200,200", "PA", "M312,200", "PB"})}}, true},
      {"a segment missing", {{1, lines({"M0,0", "D10,0"})}}, false},
      {"a segment drawn twice", {{1, lines({"M0,0", "D10,0,10,10", "M0,0", "D10,0"})}}, false},
      {"a dot drawn twice", {{2, lines({"M5,5", "D5,5,5,5"})}}, false},
      {"a stroke with another pen", {{2, lines({"J3", "M5,5", "D5,5", "J1"})}}, false},
      {"a stroke with another line type", {{5, lines({"J2", "L-3", "M300,300", "D400,300"})}}, false},
      {"a stroke with another line scale", {{5, lines({"J2", "L-2", "B41", "M300,300", "D400,300"})}}, false},
      {"a circle of another chord angle", {{3, lines({"C100,100,50,0,360,10"})}}, false},
      {"characters of another size", {{4, lines({"S2.81", "M200,200", "PAB"})}}, false},
      {"characters elsewhere", {{4, lines({"S2.80", "M201,200", "PAB"})}}, false},
      {"characters slanted", {{4, lines({"S2.80", "^SL0.2", "M200,200", "PAB"})}}, false},
      {"characters turned", {{4, lines({"S2.80", "Q1", "M200,200", "PAB"})}}, false},
      {"an unknown line missing", {{6, ""}}, false},
      {"a mark moved to the next plot", {{2, ""}, {6, lines({"XYZ", "^IN", "J1", "M5,5", "D5,5"})}}, false},
  };
  for (const ChangeCase& c : cases) {
    const std::string other = stream_of(c.instead);
    const DrawingComparison result = compare_drawings(plain, other);
    EXPECT_EQ(result.same, c.same) << c.what << "\n" << result.report;
    // The verdict must not depend on which stream comes first.
    EXPECT_EQ(compare_drawings(other, plain).same, c.same) << c.what;
  }
}

TEST(DrawingCheck, ReportsWhatDiffers) {
  // The second stream takes the same pen but draws nothing, so the one segment is left over on the
  // first stream's side.
  const DrawingComparison result = compare_drawings(lines({"^IN", "J1", "M0,0", "D10,0"}), lines({"^IN", "J1"}));
  EXPECT_FALSE(result.same);
  EXPECT_EQ(result.report,
            "plot 1 differs (+: the first stream draws it more often):\n"
            "+1 segment pen 1 line type 0 scale 40: 0,0 to 10,0\n");
}

TEST(DrawingCheck, TalliesMarksFromAnySource) {
  MarkTally tally;
  const InkStyle ink{3, 0, 40};
  tally.add(Mark::segment({0, 0}, {5, 5}, ink), 1);
  // The ends are swapped, yet this cancels the segment added above: 1 - 1 leaves nothing, since
  // direction does not count.
  tally.add(Mark::segment({5, 5}, {0, 0}, ink), -1);
  EXPECT_TRUE(tally.balanced());
  // One removal too many brings the count to -1. A negative count is as unbalanced as a positive
  // one, and the report gives the ends as 0,0 to 5,5 although they were passed the other way
  // round.
  tally.add(Mark::segment({5, 5}, {0, 0}, ink), -1);
  EXPECT_FALSE(tally.balanced());
  EXPECT_EQ(tally.report(5), "-1 segment pen 3 line type 0 scale 40: 0,0 to 5,5\n");
}

}  // namespace
}  // namespace dxygl::optimise
