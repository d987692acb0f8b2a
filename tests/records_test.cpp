// The page, attribute, move and line records: a few KMF records in, the
// exact plotter stream out.
#include <gtest/gtest.h>

#include <cstdio>

#include "commands/command_buffer.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::plot;

// Feeds short record texts through the converter and compares the result with the exact command
// text expected, line ends included. Each table row becomes one parameterised test, and separate
// tests cover pen choice, offsets and the number format of coordinates. The view, the colour and
// the pen in the holder carry over from record to record within a row, so the order of its records
// matters.
struct StreamCase {
  const char* name;
  const char* records;
  const char* stream;
};

class RecordStream : public testing::TestWithParam<StreamCase> {};

TEST_P(RecordStream, SendsExactly) {
  EXPECT_EQ(plot(GetParam().records), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordStream,
    testing::Values(
        StreamCase{"InitialisesWhateverItsFields", "I,3,1,2,3,\n", "^IN\r\nB40\r\n"},
        StreamCase{"SecondIResendsAndResets",
                   "I,0,\nV,2,1000,1000,\nA,4,0,0,3,\nI,0,\nM,2,0,0,\nL,4,0,0,0,0,\n",
                   "^IN\r\nB40\r\nL0\r\nJ4\r\n^IN\r\nB40\r\nM0,11800\r\nJ1\r\nM0,11800\r\nD0,11800\r\n"},
        StreamCase{"EndSendsHome", "E\n", "H\r\n"},
        StreamCase{"EndWithFields", "E,5,\n", "H\r\n"},
        StreamCase{"NothingFromXAndComment", "X,1,2,\n%,comment,\n", ""},
        StreamCase{"ViewAndFillColourSendNothing", "I,0,\nV,2,10,10,\nO,1,3,\nO,1,5,\n",
                   "^IN\r\nB40\r\n"},
        StreamCase{"AWhiteAfterISendsNoPenLine", "I,0,\nA,4,0,0,7,\nL,4,0,0,100,0,\n",
                   "^IN\r\nB40\r\nL0\r\nM0,11800\r\nD40,11800\r\n"},
        StreamCase{"ALineTypeBeforePenLine", "I,0,\nA,4,2,0,3,\n", "^IN\r\nB40\r\nL-2\r\nJ4\r\n"},
        StreamCase{"ALineTypesByFirstCharacter",
                   "A,4,0,\nA,4,1,\nA,4,2,\nA,4,3,\nA,4,10,\nA,4,5,\nA,4,-1,\nA,4,,\n",
                   "L0\r\nJ1\r\nL-1\r\nL-2\r\nL-3\r\nL-1\r\n"},
        StreamCase{"AColourAlreadyInHolder", "I,0,\nA,4,9,0,5,\nA,4,9,0,5,\nL,4,0,0,0,0,\n",
                   "^IN\r\nB40\r\nJ6\r\nM0,11800\r\nD0,11800\r\n"},
        StreamCase{"MoveToOrigin", "M,2,0,0,\n", "M0,11800\r\n"},
        StreamCase{"MoveTruncatesTowardZero", "M,2,1,0,\nM,2,-1,0,\nM,2,-3,0,\n",
                   "M0,11800\r\nM0,11800\r\nM-1,11800\r\n"},
        StreamCase{"MoveFollowsView", "V,2,500,-250,\nM,2,0,0,\n", "M200,11900\r\n"},
        StreamCase{"MoveOfPoint1000", "M,2,1000,1000,\n", "M400,11400\r\n"},
        StreamCase{"RelativeMove", "M,2,0,0,\nN,2,250,100,\nN,2,-3,-3,\n",
                   "M0,11800\r\nR100,-40\r\nR-1,1\r\n"},
        StreamCase{"RelativeMoveIgnoresViewAndOffsets", "V,2,999,999,\nN,2,10000,-32768,\n",
                   "R4000,13107\r\n"},
        StreamCase{"LineSelectsPenThenMovesAndDraws", "I,0,\nL,4,100,200,300,400,\n",
                   "^IN\r\nB40\r\nJ1\r\nM40,11720\r\nD120,11640\r\n"},
        StreamCase{"LineWithPenInHolder", "I,0,\nA,4,,,0,\nL,4,0,0,10,10,\n",
                   "^IN\r\nB40\r\nJ1\r\nM0,11800\r\nD4,11796\r\n"},
        StreamCase{"LineToSendsEmptyLineBeforePen", "I,0,\nT,2,100,100,\nT,2,200,200,\n",
                   "^IN\r\nB40\r\n\r\nJ1\r\nD40,11760\r\nD80,11720\r\n"},
        StreamCase{"LineToAfterAttributeChange", "I,0,\nA,4,0,0,0,\nT,2,0,0,\nA,4,0,0,2,\nT,2,0,0,\n",
                   "^IN\r\nB40\r\nL0\r\nJ1\r\nD0,11800\r\nL0\r\nJ3\r\nD0,11800\r\n"},
        StreamCase{"LargeCoordinates", "V,2,32767,0,\nM,2,32767,0,\nM,2,0,32767,\n",
                   "M26213,11800\r\nM13106,-1306\r\n"},
        StreamCase{"FieldAbove32767IsNegative", "M,2,40000,0,\n", "M-10214,11800\r\n"},
        StreamCase{"LostLastFieldWithoutComma", "M,2,100,200,\nM,2,100,200\n",
                   "M40,11720\r\nM40,11800\r\n"},
        StreamCase{"MissingFieldsReadAsZero", "L,4,100,\n", "J1\r\nM40,11800\r\nD0,11800\r\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// After colour 9, T also draws without the empty line it sends ahead of a pen choice. Colour 7
// then sends nothing, because its pen counts as held since I.
TEST(PenSelection, ColourWithoutHolderSelectsNothing) {
  // Colours outside 0 to 7 have no pen holder: no pen line, and the pen
  // already in the holder draws; the next real colour is selected normally.
  EXPECT_EQ(plot("I,0,\nA,4,,,9,\nL,4,0,0,0,0,\nT,2,0,0,\nA,4,,,-1,\nA,4,,,7,\nA,4,,,2,\n"),
            "^IN\r\nB40\r\nM0,11800\r\nD0,11800\r\nD0,11800\r\nJ3\r\n");
}

// Digits after -C replace pens from colour 0 on: 21 gives colour 0 pen 2 and colour 1 pen 1, while
// colour 2 keeps its usual pen 3.
TEST(PenSelection, PenTableFromOptions) {
  EXPECT_EQ(plot("I,0,\nA,4,,,0,\nA,4,,,1,\nA,4,,,2,\n", {"-C21"}), "^IN\r\nB40\r\nJ2\r\nJ1\r\nJ3\r\n");
  EXPECT_EQ(plot("I,0,\nA,4,,,0,\n", {"-C0"}), "^IN\r\nB40\r\nJ0\r\n");
}

// One offset unit is four steps: -Y-50 turns 11800 into 11600. In the last case 26213 + 12000 =
// 38213, which prints as 38213 - 65536 = -27323.
TEST(Offsets, MoveTheDrawing) {
  EXPECT_EQ(plot("M,2,0,0,\n", {"-X100", "-Y-50"}), "M400,11600\r\n");
  EXPECT_EQ(plot("M,2,-3,0,\n", {"-Y-2950"}), "M-1,0\r\n");
  // Past 32767 steps a coordinate prints as its low 16 bits.
  EXPECT_EQ(plot("V,2,32767,0,\nM,2,32767,0,\n", {"-X3000"}), "M-27323,11800\r\n");
}

TEST(NumberRule, PrintsLow16BitsSigned) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},          {7, "7"},           {-1, "-1"},          {32767, "32767"},
                        {32768, "-32768"}, {-32768, "-32768"}, {65536, "0"},        {65535, "-1"},
                        {100000, "-31072"}, {-100000, "31072"}, {INT32_MIN, "0"},  {INT32_MAX, "-1"}};
  for (const Case& c : cases) {
    // Six characters are the most a value needs, as in -32768. The text is taken by the returned
    // length, so no terminating zero is relied on.
    char out[8];
    EXPECT_EQ(std::string_view(out, format_number(c.value, out)), c.text) << c.value;
  }
}

TEST(NumberRule, EveryValueAroundThe16BitRange) {
  // The range runs past two full wraps of 65536 in both directions, 131072 being the second.
  for (int32_t v = -140000; v <= 140000; ++v) {
    char expected[16];
    const int size = std::snprintf(expected, sizeof expected, "%d", static_cast<int>(static_cast<int16_t>(v & 0xFFFF)));
    char out[8];
    // ASSERT ends the loop at the first mismatch, which keeps a broken rule from reporting
    // thousands of values.
    ASSERT_EQ(std::string_view(out, format_number(v, out)), std::string_view(expected, static_cast<size_t>(size))) << v;
  }
}

}  // namespace
}  // namespace kmf2pl
