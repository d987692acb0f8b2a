#include "marks.h"

#include <gtest/gtest.h>

#include "drawings.h"

namespace dxygl {
namespace {

using testing::lines;

struct ChangeCase {
  const char* what;
  std::string other;
  bool same;
};

// The check against one plain stream: what must count as the same drawing
// and what must not.
TEST(DrawingCheck, SeesEveryChangeToWhatIsDrawn) {
  const std::string plain = lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80",
                                   "M200,200", "PAB", "J2", "L-2", "M300,300", "D400,300", "XYZ"});
  const ChangeCase cases[] = {
      {"the same lines", plain, true},
      {"strokes the other way round and in another order",
       lines({"^IN", "J1", "M5,5", "D5,5", "M10,10", "D10,0,0,0", "C100,100,50,0,360", "S2.8", "M200,200", "PAB", "J2",
              "L-2", "M400,300", "D300,300", "XYZ"}),
       true},
      {"a circle with its chord angle written out",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360,5", "S2.80", "M200,200", "PAB",
              "J2", "L-2", "M300,300", "D400,300", "XYZ"}),
       true},
      {"a segment missing",
       lines({"^IN", "J1", "M0,0", "D10,0", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "M200,200", "PAB", "J2", "L-2",
              "M300,300", "D400,300", "XYZ"}),
       false},
      {"a dot drawn twice",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5,5,5", "C100,100,50,0,360", "S2.80", "M200,200", "PAB",
              "J2", "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"a stroke with another pen",
       lines({"^IN", "J2", "M0,0", "D10,0,10,10", "J1", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "M200,200", "PAB",
              "J2", "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"a stroke with another line type",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "M200,200", "PAB", "J2",
              "L-3", "M300,300", "D400,300", "XYZ"}),
       false},
      {"a circle of another chord angle",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360,10", "S2.80", "M200,200", "PAB",
              "J2", "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"characters of another size",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.81", "M200,200", "PAB", "J2",
              "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"characters elsewhere",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "M201,200", "PAB", "J2",
              "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"characters slanted",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "^SL0.2", "M200,200",
              "PAB", "J2", "L-2", "M300,300", "D400,300", "XYZ"}),
       false},
      {"an unknown line missing",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "M5,5", "D5,5", "C100,100,50,0,360", "S2.80", "M200,200", "PAB", "J2",
              "L-2", "M300,300", "D400,300"}),
       false},
      {"a mark moved to the next plot",
       lines({"^IN", "J1", "M0,0", "D10,0,10,10", "C100,100,50,0,360", "S2.80", "M200,200", "PAB", "J2", "L-2",
              "M300,300", "D400,300", "XYZ", "^IN", "J1", "M5,5", "D5,5"}),
       false},
  };
  for (const ChangeCase& c : cases) {
    const DrawingComparison result = compare_drawings(plain, c.other);
    EXPECT_EQ(result.same, c.same) << c.what << "\n" << result.report;
    EXPECT_EQ(compare_drawings(c.other, plain).same, c.same) << c.what;
  }
}

TEST(DrawingCheck, ReportsWhatDiffers) {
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
  tally.add(Mark::segment({5, 5}, {0, 0}, ink), -1);
  EXPECT_TRUE(tally.balanced());
  tally.add(Mark::segment({5, 5}, {0, 0}, ink), -1);
  EXPECT_FALSE(tally.balanced());
  EXPECT_EQ(tally.report(5), "-1 segment pen 3 line type 0 scale 40: 0,0 to 5,5\n");
}

}  // namespace
}  // namespace dxygl
