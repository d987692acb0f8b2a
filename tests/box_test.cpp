// Box records: a KMF record in, the exact plotter stream out.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "fill_combinations.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::cat;
using test::plot;


// The fill draw for the pair of strokes at x and x + p.
std::string pair(int x, int p, int y_lo, int y_hi) {
  return cat("D", x, ",", y_lo, ",", x, ",", y_hi, ",", x + p, ",", y_hi, ",", x + p, ",", y_lo, "\r\n");
}

std::string pairs(int from, int to, int p, int y_lo, int y_hi) {
  std::string s;
  for (int x = from; x <= to; x += 2 * p) s += pair(x, p, y_lo, y_hi);
  return s;
}

struct StreamCase {
  const char* name;
  const char* records;
  std::string stream;
};

class BoxStream : public testing::TestWithParam<StreamCase> {};

TEST_P(BoxStream, SendsExactly) { EXPECT_EQ(plot(GetParam().records), GetParam().stream); }

// x fields 250, 297, 325, 500, 525 are the plotter x 100, 118, 130, 200, 210;
// y fields 29250, 29237, 29212, 29175, 29000 the plotter y 100, 105, 115, 130, 200.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxStream,
    testing::Values(
        StreamCase{"OutlineWithPenInHolder", "A,4,,,0,\nB,5,250,29250,500,29000,0,\n",
                   "J1\r\nM100,100,\r\nD200,100,200,200,100,200,100,100,\r\n"},
        StreamCase{"OutlineFromFirstCorner",
                   "B,5,500,29000,250,29250,0,\nB,5,500,29250,250,29000,0,\n",
                   "J1\r\nM200,200,\r\nD100,200,100,100,200,100,200,200,\r\n"
                   "M200,100,\r\nD100,100,100,200,200,200,200,100,\r\n"},
        StreamCase{"ZeroSizeOutline", "B,5,250,29250,250,29250,0,\n",
                   "J1\r\nM100,100,\r\nD100,100,100,100,100,100,100,100,\r\n"},
        StreamCase{"OtherFlagsDrawNothing",
                   "B,5,250,29250,500,29000,2,\nB,5,250,29250,500,29000,,\nB,5,250,29250,500,29000,\n"
                   "O,1,3,\nB,5,250,29250,500,29000,x1,\nA,4,,,7,\n",
                   ""},
        StreamCase{"FillLastStrokeOnEdge", "O,1,3,\nB,5,250,29250,500,29000,1,\n",
                   cat("J4\r\nM110,110\r\n", pairs(110, 190, 10, 110, 190))},
        StreamCase{"FillLastStrokeInside", "O,1,3,\nB,5,250,29250,525,29000,1,\n",
                   cat("J4\r\nM110,110\r\n", pairs(110, 190, 10, 110, 190))},
        StreamCase{"NarrowBoxGetsFillMoveOnly", "O,1,3,\nB,5,250,29250,297,29000,1,\n", "J4\r\nM110,110\r\n"},
        StreamCase{"LowBoxStrokesReversed", "O,1,3,\nB,5,250,29250,325,29212,1,\n",
                   "J4\r\nM110,110\r\nD110,110,110,105,120,105,120,110\r\n"},
        StreamCase{"BoxLowerThanPitchStrokesBeyondEdges", "O,1,3,\nB,5,250,29250,325,29237,1,\n",
                   "J4\r\nM110,110\r\nD110,110,110,95,120,95,120,110\r\n"},
        // A fill colour without a pen holder is drawn with the pen in the holder.
        StreamCase{"FillColourWithoutHolder", "A,4,,,2,\nO,1,-1,\nB,5,250,29250,325,29175,1,\n",
                   "J3\r\nM110,110\r\nD110,110,110,120,120,120,120,110\r\n"},
        StreamCase{"FieldsAfterFlagIgnored", "O,1,3,\nB,7,250,29250,250,29250,0,1,1,\n",
                   "J1\r\nM100,100,\r\nD100,100,100,100,100,100,100,100,\r\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(BoxFill, SameLinesForEitherCornerOrder) {
  const std::string fill = cat("J4\r\nM110,110\r\n", pairs(110, 190, 10, 110, 190));
  for (const char* box : {"B,5,250,29250,500,29000,1,\n", "B,5,500,29000,250,29250,1,\n",
                          "B,5,500,29250,250,29000,1,\n", "B,5,250,29000,500,29250,1,\n"}) {
    EXPECT_EQ(plot(std::string("O,1,3,\n") + box), fill) << box;
  }
}

TEST(BoxFill, PitchBelowOneIsOne) {
  // Box 100..106 by 100..104: strokes at 101 to 106, one step apart.
  const std::string pitch_one = cat("J4\r\nM101,101\r\n", pairs(101, 105, 1, 101, 103));
  for (const char* option : {"-W0.03", "-W0", "-W-1", "-W0.02", "-W1000"}) {
    EXPECT_EQ(plot("O,1,3,\nB,5,250,29250,265,29240,1,\n", {option}), pitch_one) << option;
  }
}

TEST(BoxFill, CoordinatesPastSixteenBitsPrintLow16) {
  // -X8190: the box spans plotter x 32760 to 32780; the one pair stands at
  // 32770 and 32780.
  EXPECT_EQ(plot("O,1,3,\nB,5,0,29250,50,29000,1,\n", {"-X8190"}),
            "J4\r\nM-32766,110\r\nD-32766,110,-32766,190,-32756,190,-32756,110\r\n");
}

TEST(BoxFill, StrokesAcrossZeroAndTheSixteenBitEdge) {
  // Strokes that change sign within a box, and strokes on both sides of
  // 32767, where the printed x wraps to -32768 and on.
  EXPECT_EQ(plot("O,1,3,\nB,5,0,29250,300,29230,1,\n", {"-X-20"}),
            "J4\r\nM-70,110\r\nD-70,110,-70,98,-60,98,-60,110\r\nD-50,110,-50,98,-40,98,-40,110\r\n"
            "D-30,110,-30,98,-20,98,-20,110\r\nD-10,110,-10,98,0,98,0,110\r\nD10,110,10,98,20,98,20,110\r\n"
            "D30,110,30,98,40,98,40,110\r\n");
  EXPECT_EQ(plot("O,1,3,\nB,5,0,29250,100,29230,1,\n", {"-X8189"}),
            "J4\r\nM32766,110\r\nD32766,110,32766,98,-32760,98,-32760,110\r\n"
            "D-32750,110,-32750,98,-32740,98,-32740,110\r\n");
  EXPECT_EQ(plot("O,1,3,\nB,5,0,29250,100,29230,1,\n", {"-X8179"}),
            "J4\r\nM32726,110\r\nD32726,110,32726,98,32736,98,32736,110\r\n"
            "D32746,110,32746,98,32756,98,32756,110\r\n");
}

TEST(BoxFill, WideningByWrappedTransformIsNotFilled) {
  // An X offset of 536870910 makes plot_x wrap between x 0 (214748364) and
  // x 10 (-214748361): a box 10 units wide that would otherwise get 21
  // million strokes.  The fill move goes out, no stroke; the outline is as
  // converted.
  EXPECT_EQ(plot("O,1,3,\nB,5,0,29250,10,29000,1,\n", {"-X53687091"}), "J4\r\nM13121,110\r\n");
  EXPECT_EQ(plot("A,4,,,0,\nB,5,0,29250,10,29000,0,\n", {"-X53687091"}),
            "J1\r\nM-13108,100,\r\nD13111,100,13111,200,-13108,200,-13108,100,\r\n");
}

TEST(BoxFill, WidestBoxAtPitchOne) {
  // -X3277 puts the fields -32768 to 32767 at plotter x 0 to 26214, the
  // widest a box record can span: 13107 pairs, 13109 lines with the pen line
  // and the fill move.
  const std::string s = plot("O,1,3,\nB,5,-32768,29250,32767,29240,1,\n", {"-X3277", "-W0.03"});
  EXPECT_EQ(s, cat("J4\r\nM1,101\r\n", pairs(1, 26213, 1, 101, 103)));
}

TEST(BoxFill, FillingOffOutlinesWithPenInHolder) {
  EXPECT_EQ(plot("A,4,,,5,\nO,1,3,\nB,5,250,29250,325,29175,1,\nA,4,,,5,\n", {"-NF"}),
            "J6\r\nM100,100,\r\nD130,100,130,130,100,130,100,100,\r\n");
}

// Every combination of colour, switches and pen holder for a filled box,
// against the table of what a filled box sends.  The closing A record shows
// which pen the box left in the holder.
TEST(BoxFill, EveryCombination) {
  using test::FillDrawing;
  const test::FillRow rows[] = {
      {false, true, false, true, FillDrawing::fill},     {false, true, true, true, FillDrawing::fill},
      {false, false, false, false, FillDrawing::outline}, {false, false, true, false, FillDrawing::outline},
      {true, true, true, true, FillDrawing::fill},       {true, false, true, true, FillDrawing::fill},
      {true, true, false, false, FillDrawing::nothing},  {true, false, false, false, FillDrawing::nothing},
  };
  test::check_fill_combinations(rows, "B,5,250,29250,325,29175,1,\n",
                                /*outline=*/"M100,100,\r\nD130,100,130,130,100,130,100,100,\r\n",
                                /*fill=*/"M110,110\r\nD110,110,110,120,120,120,120,110\r\n",
                                /*show_pen_after=*/true);
}

TEST(BoxOutline, IgnoresFillSwitches) {
  EXPECT_EQ(plot("O,1,7,\nA,4,,,3,\nB,5,250,29250,325,29175,0,\n", {"-NF", "-FW"}),
            "J4\r\nM100,100,\r\nD130,100,130,130,100,130,100,100,\r\n");
}

}  // namespace
}  // namespace kmf2pl
