// Circle records: a KMF record in, the exact plotter stream out.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "fill_combinations.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::cat;
using test::plot;


// Circle lines around (400, 400) for the radii from `from` down to `to`.
std::string circles(int from, int to, int step) {
  std::string s;
  for (int r = from; r >= to; r -= step) s += cat("C400,400,", r, ",0,360\r\n");
  return s;
}

struct StreamCase {
  const char* name;
  const char* records;
  std::string stream;
};

class CircleStream : public testing::TestWithParam<StreamCase> {};

TEST_P(CircleStream, SendsExactly) { EXPECT_EQ(plot(GetParam().records), GetParam().stream); }

// Centre field (1000, 28500) is the plotter point (400, 400).
INSTANTIATE_TEST_SUITE_P(
    Circles, CircleStream,
    testing::Values(
        StreamCase{"OutlineWithPenInHolder", "A,4,,,0,\nC,4,1000,28500,1000,0,\n",
                   "J1\r\nC400,400,400,0,360\r\n"},
        StreamCase{"OutlineSelectsLineColour",
                   "A,4,,,2,\nO,1,4,\nC,4,1000,28500,50,1,\nC,4,1000,28500,50,0,\n",
                   "J3\r\nJ5\r\nC400,400,10,0,360\r\nJ3\r\nC400,400,20,0,360\r\n"},
        StreamCase{"OtherFlagsDrawNothing",
                   "C,4,1000,28500,1000,2,\nC,4,1000,28500,1000,,\nC,4,1000,28500,1000,\n"
                   "O,1,3,\nC,4,1000,28500,1000,x1,\nA,4,,,7,\n",
                   ""},
        StreamCase{"FlagByFirstCharacter", "A,4,,,7,\nC,4,1000,28500,100,07,\n",
                   "C400,400,40,0,360\r\n"},
        StreamCase{"ZeroRadiusOutline", "C,4,1000,28500,0,0,\n", "J1\r\nC400,400,0,0,360\r\n"},
        StreamCase{"RadiusConversions",
                   "C,4,1000,28500,10000,0,\nC,4,1000,28500,-5,0,\nC,4,1000,28500,32767,0,\n"
                   "C,4,1000,28500,-32768,0,\nC,4,1000,28500,40000,0,\n",
                   "J1\r\nC400,400,4000,0,360\r\nC400,400,-2,0,360\r\nC400,400,13106,0,360\r\n"
                   "C400,400,-13107,0,360\r\nC400,400,-10214,0,360\r\n"},
        StreamCase{"FillFromOnePitchInside", "O,1,3,\nC,4,1000,28500,1000,1,\n",
                   cat("J4\r\n", circles(390, 10, 10))},
        StreamCase{"FillDownToHalfPitch", "O,1,3,\nC,4,1000,28500,1013,1,\n",
                   cat("J4\r\n", circles(395, 5, 10))},
        StreamCase{"TooSmallToFill", "O,1,3,\nC,4,1000,28500,35,1,\n", "J4\r\n"},
        StreamCase{"NegativeRadiusNoFill", "O,1,3,\nC,4,1000,28500,-1000,1,\nC,4,1000,28500,-1000,0,\n",
                   "J4\r\nJ1\r\nC400,400,-400,0,360\r\n"},
        // A fill colour without a pen holder is drawn with the pen in the holder.
        StreamCase{"FillColourWithoutHolder", "A,4,,,2,\nO,1,9,\nC,4,1000,28500,50,1,\n",
                   "J3\r\nC400,400,10,0,360\r\n"},
        StreamCase{"FieldsAfterFlagIgnored", "C,6,1000,28500,50,0,7,7,\n", "J1\r\nC400,400,20,0,360\r\n"},
        StreamCase{"CentreFollowsView", "V,2,-1000,1000,\nC,4,2000,27500,50,0,\n",
                   "J1\r\nC400,400,20,0,360\r\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(CircleFill, OptionsReachIt) {
  // Filling off: the full radius instead, with the fill colour's pen.
  EXPECT_EQ(plot("A,4,,,5,\nO,1,3,\nC,4,1000,28500,1000,1,\nA,4,,,3,\n", {"-NF"}),
            "J6\r\nJ4\r\nC400,400,400,0,360\r\n");
  // m is half the pitch, truncated: pitch 11 keeps a circle of 5, pitch 3 one of 1.
  EXPECT_EQ(plot("O,1,3,\nC,4,1000,28500,40,1,\nC,4,1000,28500,38,1,\n", {"-W0.35"}),
            "J4\r\nC400,400,5,0,360\r\n");
  EXPECT_EQ(plot("O,1,3,\nC,4,1000,28500,18,1,\n", {"-W0.1"}), cat("J4\r\n", circles(4, 1, 3)));
  // Pitch 1: m is 0, so the fill goes down to radius 0 inclusive.
  EXPECT_EQ(plot("O,1,3,\nC,4,1000,28500,10,1,\n", {"-W0.03"}), cat("J4\r\n", circles(3, 0, 1)));
}

TEST(CircleFill, PitchBelowOneIsOne) {
  // -W0 gives pitch 0 and -W-1 pitch -33: neither could end the loop.
  const std::string pitch_one = cat("J4\r\n", circles(3, 0, 1));
  for (const char* option : {"-W0", "-W-1", "-W0.02", "-W1000"}) {
    EXPECT_EQ(plot("O,1,3,\nC,4,1000,28500,10,1,\n", {option}), pitch_one) << option;
  }
}

TEST(CircleFill, LargestRadiusAtPitchOne) {
  // The most one circle record can send: 13106 steps give 13106 fill circles.
  const std::string s = plot("O,1,3,\nC,4,1000,28500,32767,1,\n", {"-W0.03"});
  EXPECT_EQ(s, cat("J4\r\n", circles(13105, 0, 1)));
}

// Every combination of colour, switches and pen holder for a filled circle,
// against the table of what a filled circle sends.
TEST(CircleFill, EveryCombination) {
  using test::FillDrawing;
  const test::FillRow rows[] = {
      {false, true, false, true, FillDrawing::fill},  {false, true, true, true, FillDrawing::fill},
      {false, false, false, true, FillDrawing::outline}, {false, false, true, true, FillDrawing::outline},
      {true, true, true, true, FillDrawing::fill},    {true, false, true, true, FillDrawing::fill},
      {true, true, false, false, FillDrawing::nothing}, {true, false, false, false, FillDrawing::nothing},
  };
  test::check_fill_combinations(rows, "C,4,1000,28500,50,1,\n",
                                /*outline=*/"C400,400,20,0,360\r\n",
                                /*fill=*/"C400,400,10,0,360\r\n",
                                /*show_pen_after=*/false);
}

TEST(CircleOutline, IgnoresFillSwitches) {
  EXPECT_EQ(plot("O,1,7,\nA,4,,,3,\nC,4,1000,28500,50,0,\n", {"-NF", "-FW"}), "J4\r\nC400,400,20,0,360\r\n");
}

}  // namespace
}  // namespace kmf2pl
