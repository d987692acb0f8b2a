// Polygon records: a KMF record in, the exact plotter stream out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "numeric/extended.h"
#include "numeric/int_arith.h"
#include "shapes/polygon_rings.h"
#include "fill_combinations.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::cat;
using test::plot;


// The square (400, 400), (800, 400), (800, 800), (400, 800) in plotter steps.
constexpr const char* SQUARE = "1000,28500,2000,28500,2000,27500,1000,27500,";
// The square (0, 0), (30, 0), (30, 30), (0, 30): centre (15, 15), reach 15.
constexpr const char* SMALL_SQUARE = "D,10,4,1,0,29500,75,29500,75,29425,0,29425,\n";

struct StreamCase {
  const char* name;
  std::string records;
  std::string stream;
};

class PolygonStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PolygonStream, SendsExactly) { EXPECT_EQ(plot(GetParam().records), GetParam().stream); }

INSTANTIATE_TEST_SUITE_P(
    Polygons, PolygonStream,
    testing::Values(
        StreamCase{"OpenOutline", cat("A,4,,,0,\nD,10,4,0,", SQUARE, "\n"),
                   "J1\r\nM400,400\r\nD800,400,800,800,400,800\r\n"},
        StreamCase{"RepeatedFirstVertexCloses", cat("D,12,5,0,", SQUARE, "1000,28500,\n"),
                   "J1\r\nM400,400\r\nD800,400,800,800,400,800,400,400\r\n"},
        StreamCase{"TwoVertices", "D,6,2,0,1000,28500,2000,28500,\n", "J1\r\nM400,400\r\nD800,400\r\n"},
        StreamCase{"OtherFlagsDrawNothing",
                   cat("D,10,4,2,", SQUARE, "\nD,10,4,,", SQUARE, "\nO,1,3,\nD,10,4,x1,", SQUARE,
                       "\nD,2,4,\nA,4,,,7,\n"),
                   ""},
        StreamCase{"ReachFiveIsOneRingStep", "O,1,3,\nD,6,2,1,0,29500,25,29500,\n", "J4\r\nM5,0\r\n"},
        StreamCase{"ReachFifteenIsHalfSize", "O,1,3,\nD,6,2,1,0,29500,75,29500,\n",
                   "J4\r\nM7,0\r\nD7,0,22,0\r\n"},
        // Reach 4, pitch 10: no ring step at all; the fill move goes to the
        // centre, as with one ring step.
        StreamCase{"RingCountZeroMovesToCentre", "O,1,3,\nD,6,2,1,0,29500,20,29500,\n", "J4\r\nM4,0\r\n"},
        // A fill colour without a pen holder is drawn with the pen in the holder.
        StreamCase{"FillColourWithoutHolder", cat("A,4,,,2,\nO,1,8,\n", SMALL_SQUARE),
                   "J3\r\nM7,7\r\nD7,7,22,7,22,22,7,22\r\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(PolygonFill, CentreIsTruncatedMean) {
  // Vertices (0, 0), (100, 0), (100, 100): sums 200 and 100 over 3.  Pitch
  // 101 gives one ring step, so the fill move goes to the centre.
  EXPECT_EQ(plot("O,1,3,\nD,8,3,1,0,29500,250,29500,250,29250,\n", {"-W3"}), "J4\r\nM66,33\r\n");
  // Toward zero: (-200 / 3, -100 / 3) is (-66, -33).
  EXPECT_EQ(plot("O,1,3,\nD,8,3,1,0,29500,-250,29500,-250,29750,\n", {"-W3"}), "J4\r\nM-66,-33\r\n");
  // With the default pitch: reach 67, seven ring steps.
  EXPECT_EQ(plot("O,1,3,\nD,8,3,1,0,29500,250,29500,250,29250,\n"),
            "J4\r\nM9,4\r\nD9,4,95,4,95,90\r\nD18,9,90,9,90,80\r\nD28,14,85,14,85,71\r\n"
            "D37,18,80,18,80,61\r\nD47,23,75,23,75,52\r\nD56,28,70,28,70,42\r\n");
}

TEST(PolygonFill, SquareOfNineteenRings) {
  // Centre (600, 600), reach 200, 20 ring steps of exactly 10.
  std::string expected = "J4\r\nM410,410\r\n";
  for (int j = 1; j <= 19; ++j) {
    const int lo = 400 + 10 * j, hi = 800 - 10 * j;
    expected += cat("D", lo, ",", lo, ",", hi, ",", lo, ",", hi, ",", hi, ",", lo, ",", hi, "\r\n");
  }
  EXPECT_EQ(plot(cat("O,1,3,\nD,10,4,1,", SQUARE, "\n")), expected);
}

TEST(PolygonFill, TriangleTruncatesEachCoordinate) {
  // (400, 400), (800, 400), (600, 720): centre (600, 506), reach 214, 21 ring
  // steps; vertex 1 of ring 1 is (400 + 200 / 21, 400 + 106 / 21) truncated.
  const std::vector<std::string> rings = {
      "409,405,790,405,600,709", "419,410,780,410,600,699", "428,415,771,415,600,689",
      "438,420,761,420,600,679", "447,425,752,425,600,669", "457,430,742,430,600,658",
      "466,435,733,435,600,648", "476,440,723,440,600,638", "485,445,714,445,600,628",
      "495,450,704,450,600,618", "504,455,695,455,600,607", "514,460,685,460,600,597",
      "523,465,676,465,600,587", "533,470,666,470,600,577", "542,475,657,475,600,567",
      "552,480,647,480,600,556", "561,485,638,485,600,546", "571,490,628,490,600,536",
      "580,495,619,495,600,526", "590,500,609,500,600,516"};
  std::string expected = "J4\r\nM409,405\r\n";
  for (const std::string& ring : rings) expected += cat("D", ring, "\r\n");
  EXPECT_EQ(plot("O,1,3,\nD,8,3,1,1000,28500,2000,28500,1500,27700,\n"), expected);
}

TEST(PolygonFill, RingPointsInExtendedPrecision) {
  // Centre x 327, vertex x 0, 33 ring steps: ring 11 lies at exactly 109 and
  // ring 22 at 218, which double arithmetic gives as 108 and 217.
  const int near_x[] = {9,   19,  29,  39,  49,  59,  69,  79,  89,  99,  109, 118, 128, 138, 148, 158,
                        168, 178, 188, 198, 208, 218, 227, 237, 247, 257, 267, 277, 287, 297, 307, 317};
  const int far_x[] = {644, 634, 624, 614, 604, 594, 584, 574, 564, 554, 545, 535, 525, 515, 505, 495,
                       485, 475, 465, 455, 445, 436, 426, 416, 406, 396, 386, 376, 366, 356, 346, 336};
  std::string expected = "J4\r\nM9,0\r\n";
  for (int j = 0; j < 32; ++j) {
    expected += cat("D", near_x[j], ",0,", far_x[j], ",0\r\n");
  }
  EXPECT_EQ(plot("O,1,3,\nD,6,2,1,0,29500,1635,29500,\n"), expected);
}

TEST(PolygonFill, PitchBelowOneIsOne) {
  // (0, 0), (4, 0): centre 2, reach 2, two ring steps at pitch 1.
  for (const char* option : {"-W0.03", "-W0", "-W-1", "-W0.02", "-W1000"}) {
    EXPECT_EQ(plot("O,1,3,\nD,6,2,1,0,29500,10,29500,\n", {option}), "J4\r\nM1,0\r\nD1,0,3,0\r\n") << option;
  }
}

TEST(PolygonFill, FillingOffOutlinesWithPenInHolder) {
  EXPECT_EQ(plot(cat("A,4,,,5,\nO,1,3,\n", SMALL_SQUARE, "A,4,,,5,\n"), {"-NF"}),
            "J6\r\nM0,0\r\nD30,0,30,30,0,30\r\n");
}

TEST(PolygonFill, WrappedCoordinatesGetNoRings) {
  // An X offset of 536870910 makes plot_x wrap between x 0 and x 10; the
  // reach of 214748363 steps would give 21 million rings.
  EXPECT_EQ(plot("O,1,3,\nD,6,2,1,0,29500,10,29500,\n", {"-X53687091"}), "J4\r\nM-13119,0\r\n");
  // At an X offset of 500000000 every vertex lies at 200000000 steps and the
  // sum of eleven wraps: the centre and the reach are as computed, the rings
  // are not drawn.
  std::string eleven = "D,24,11,1,";
  for (int i = 0; i < 11; ++i) eleven += "0,29500,";
  EXPECT_EQ(plot(cat("O,1,3,\n", eleven, "\n"), {"-X50000000"}), "J4\r\nM-15883,0\r\n");
}

// Vertices (100 * i, 0) for i = 1 to count, in a record of the given count,
// with y fields of 0 for -Y-2950, so that 30 vertices fit in one input line.
std::string row_of_vertices(int n, int count, char flag) {
  std::string s = cat("D,", 2 * count + 2, ",", n, ",", flag, ",");
  for (int i = 1; i <= count; ++i) s += cat(250 * i, ",0,");
  return s + "\n";
}

std::string outline_of_row(int count) {
  std::string s = "J1\r\nM100,0\r\nD200,0";
  for (int i = 3; i <= count; ++i) s += cat(",", 100 * i, ",0");
  return s + "\r\n";
}

TEST(PolygonCount, LimitedToTwentyOneAndToVerticesCarried) {
  struct Case {
    int n, carried;
    std::string stream;
  };
  const Case cases[] = {
      {2, 2, outline_of_row(2)},   {3, 3, outline_of_row(3)},   {21, 21, outline_of_row(21)},
      {22, 22, outline_of_row(21)}, {30, 30, outline_of_row(21)}, {32767, 30, outline_of_row(21)},
      {3, 2, outline_of_row(2)},   {10, 4, outline_of_row(4)},   {2, 5, outline_of_row(2)},
      // Fewer than two vertices make no path: nothing is sent, no pen taken.
      {1, 1, ""},                  {1, 5, ""},                  {0, 5, ""},
      {-1, 5, ""},                 {-32768, 5, ""},             {2, 1, ""},
      {2, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string record = row_of_vertices(c.n, c.carried, '0');
    ASSERT_LE(record.size(), 254u);
    EXPECT_EQ(plot(record, {"-Y-2950"}), c.stream) << c.n << " of " << c.carried;
  }
  // A vertex whose y field is missing is not carried.
  EXPECT_EQ(plot("D,7,3,0,250,29500,500,29500,750,\n"), outline_of_row(2));
  EXPECT_EQ(plot("D,5,2,0,250,29500,500,\n"), "");
  EXPECT_EQ(plot("O,1,3,\nD,3,1,1,250,29500,\n"), "");
}

TEST(PolygonCount, CentreOfTheVerticesDrawn) {
  // 25 vertices carried, 21 used: the centre of (100, 0) to (2100, 0) is
  // 1100, not the 1300 of all 25.  Pitch 1359 gives one ring step.
  EXPECT_EQ(plot(cat("O,1,3,\n", row_of_vertices(25, 25, '1')), {"-W40", "-Y-2950"}), "J4\r\nM1100,0\r\n");
}

// Every combination of colour, switches and pen holder for a filled polygon,
// against the table of what a filled polygon sends.  The closing A record
// shows which pen the polygon left in the holder.
TEST(PolygonFill, EveryCombination) {
  using test::FillDrawing;
  const test::FillRow rows[] = {
      {false, true, false, true, FillDrawing::fill},      {false, true, true, true, FillDrawing::fill},
      {false, false, false, false, FillDrawing::outline}, {false, false, true, false, FillDrawing::outline},
      {true, true, true, true, FillDrawing::fill},        {true, false, true, true, FillDrawing::fill},
      {true, true, false, false, FillDrawing::nothing},   {true, false, false, false, FillDrawing::nothing},
  };
  test::check_fill_combinations(rows, SMALL_SQUARE,
                                /*outline=*/"M0,0\r\nD30,0,30,30,0,30\r\n",
                                /*fill=*/"M7,7\r\nD7,7,22,7,22,22,7,22\r\n",
                                /*show_pen_after=*/true);
}

TEST(PolygonOutline, IgnoresFillSwitches) {
  EXPECT_EQ(plot("O,1,7,\nA,4,,,3,\nD,10,4,0,0,29500,75,29500,75,29425,0,29425,\n", {"-NF", "-FW"}),
            "J4\r\nM0,0\r\nD30,0,30,30,0,30\r\n");
}

// ---------------------------------------------------------------------------
// The stepped ring points against the general extended code, point by point.

// trunc(v - ((v - c) / ring_count) * j), every step by the general code.
class GeneralRing {
 public:
  GeneralRing(int32_t v, int32_t centre, int32_t ring_count)
      : vertex_(Extended::from_int(v)),
        step_(Extended::divide_general(Extended::from_int(wrap_sub(v, centre)),
                                       Extended::from_int(ring_count))) {}
  int32_t at(int32_t ring) const {
    const Extended offset = Extended::multiply_general(step_, Extended::from_int(ring));
    return static_cast<int32_t>(Extended::add_general(vertex_, -offset).trunc());
  }

 private:
  Extended vertex_, step_;
};

// Steps rings 1 to ring_count - 1 of vertices centre + offset, 21 at a time,
// and counts the points that differ from the general code.
int ring_mismatches(int32_t centre, const std::vector<int32_t>& offsets, int32_t ring_count) {
  int mismatches = 0;
  for (size_t first = 0; first < offsets.size(); first += MAX_POLYGON_VERTICES) {
    const int n = static_cast<int>(std::min<size_t>(MAX_POLYGON_VERTICES, offsets.size() - first));
    int32_t v[MAX_POLYGON_VERTICES + 1] = {centre};
    std::vector<GeneralRing> general;
    for (int i = 1; i <= n; ++i) {
      v[i] = wrap_add(centre, offsets[first + static_cast<size_t>(i) - 1]);
      general.emplace_back(v[i], centre, ring_count);
    }
    RingAxis axis(v, n, ring_count);
    for (int32_t j = 1; j < ring_count; ++j) {
      for (int i = 1; i <= n; ++i) {
        const int32_t want = general[static_cast<size_t>(i) - 1].at(j);
        // An axis on the sheet is stepped as the fill steps it.
        const int32_t got = axis.in_range() ? axis.next<true>(i, j) : axis.next(i, j);
        if (got != want && ++mismatches <= 5) {
          ADD_FAILURE() << "centre " << centre << " vertex " << v[i] << " ring " << j << " of "
                        << ring_count << ": got " << got << ", want " << want;
        }
        if (axis.at(i, j) != want && ++mismatches <= 5) {
          ADD_FAILURE() << "general point, vertex " << v[i] << " ring " << j;
        }
      }
    }
  }
  return mismatches;
}

uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Offsets that give exact quotients, whole-number points on some rings, or
// neither: 0, +-1, multiples and fractions of the ring count, and random
// ones up to the record span (and a few past it).
std::vector<int32_t> ring_offsets(int32_t ring_count, uint64_t& state, int randoms) {
  std::vector<int32_t> offsets = {0, 1, -1, 2, -2, 3, 26214, -26214, 65535, -65535};
  for (const int32_t k : {1, 2, 3, 5, 7, 10}) {
    offsets.push_back(k * ring_count);
    offsets.push_back(-k * ring_count);
  }
  for (const int32_t divisor : {2, 3, 4, 6, 8, 12, 16}) {
    offsets.push_back(ring_count / divisor);
    offsets.push_back(-(ring_count / divisor) * 5);
  }
  for (int i = 0; i < randoms; ++i) {
    offsets.push_back(static_cast<int32_t>(next_random(state) % 52429) - 26214);
  }
  return offsets;
}

TEST(PolygonRings, SteppedPointsMatchGeneralCodeForSmallRingCounts) {
  uint64_t state = 0x72696E6773u;
  int mismatches = 0;
  for (int32_t ring_count = 1; ring_count <= 128 && mismatches == 0; ++ring_count) {
    // Every offset up to two ring counts either way, and more.
    std::vector<int32_t> offsets = ring_offsets(ring_count, state, 10);
    for (int32_t d = -2 * ring_count; d <= 2 * ring_count; ++d) offsets.push_back(d);
    for (const int32_t centre : {-98765, 214748364}) {
      mismatches += ring_mismatches(centre, offsets, ring_count);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PolygonRings, SteppedPointsOnTheSheetMatchGeneralCode) {
  // Centres and vertices within 0 to 32767, where the points are stepped
  // without sign: also those that come within a hair of 0 from above.
  uint64_t state = 0x7368656574u;
  int mismatches = 0;
  std::vector<int32_t> counts;
  for (int32_t c = 1; c <= 96; ++c) counts.push_back(c);
  for (const int32_t c : {255, 1000, 4096, 26214}) counts.push_back(c);
  for (const int32_t ring_count : counts) {
    if (mismatches != 0) break;
    std::vector<int32_t> offsets = ring_offsets(ring_count, state, 10);
    // Every offset near the centre for the small counts.
    for (int32_t d = -2 * ring_count; d <= 2 * ring_count && ring_count <= 96; ++d) offsets.push_back(d);
    for (const int32_t centre : {0, 1, 3, 777, 32760, 32767}) {
      std::vector<int32_t> on_sheet;
      for (const int32_t d : offsets) {
        if (centre + int64_t{d} >= 0 && centre + int64_t{d} <= 32767) on_sheet.push_back(d);
      }
      int32_t v[3] = {centre, centre + on_sheet.front(), centre + on_sheet.back()};
      EXPECT_TRUE(RingAxis(v, 2, ring_count).in_range());
      mismatches += ring_mismatches(centre, on_sheet, ring_count);
    }
  }
  EXPECT_EQ(mismatches, 0);
  int32_t off_sheet[3] = {5, 6, -1};
  EXPECT_FALSE(RingAxis(off_sheet, 2, 3).in_range());
  off_sheet[2] = 32768;
  EXPECT_FALSE(RingAxis(off_sheet, 2, 3).in_range());
}

TEST(PolygonRings, SteppedPointsMatchGeneralCodeForLargeRingCounts) {
  // Every ring up to 26213 for the largest ring count of the record span,
  // for counts with large and small odd parts and powers of two, and for
  // random counts.
  uint64_t state = 0x6C61726765u;
  std::vector<int32_t> counts = {26214, 26213, 16384, 24576, 19683, 2048, 13107};
  for (int i = 0; i < 8; ++i) counts.push_back(2 + static_cast<int32_t>(next_random(state) % 26213));
  int mismatches = 0;
  for (const int32_t ring_count : counts) {
    const int32_t centre = static_cast<int32_t>(next_random(state) % 400000001) - 200000000;
    mismatches += ring_mismatches(centre, ring_offsets(ring_count, state, 12), ring_count);
    if (mismatches != 0) break;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PolygonRings, SteppedPointsMatchGeneralCodeAtTheStepLimits) {
  // Stepped up to ring counts and offsets below 2^15 and vertices within
  // 2^30; past that, computed the general way.
  uint64_t state = 0x6C696D6974u;
  const std::vector<int32_t> offsets = {0,     1,      -1,     32767, -32767, 32768, -32768,
                                        65536, -70001, 12345, -4096, 24576,  -9999};
  EXPECT_EQ(ring_mismatches(1000, offsets, 32767), 0);
  EXPECT_EQ(ring_mismatches(-5000, offsets, 32768), 0);
  EXPECT_EQ(ring_mismatches(-5000, ring_offsets(40000, state, 2), 40000), 0);
  const int32_t edge = int32_t{1} << 30;
  for (const int32_t centre : {edge - 1, edge - 2, edge, -edge + 1, -edge, INT32_MAX - 32768,
                               INT32_MIN + 32768}) {
    EXPECT_EQ(ring_mismatches(centre, {0, 1, -1, 2, -2, 7, -7, 26214, -26214, 32767, -32767}, 26214),
              0)
        << centre;
  }
  EXPECT_EQ(ring_mismatches(0, {2000000000, -2000000000, 131072}, 300), 0);
  // Vertices whose offset from the centre wraps, as the vertex arithmetic
  // does: a vertex near one end of the int32 range and the centre near the
  // other, a few units apart after the wrap.
  EXPECT_EQ(ring_mismatches(INT32_MIN + 3, {-5, -7, -100, -26214}, 26214), 0);
  EXPECT_EQ(ring_mismatches(INT32_MAX - 3, {5, 7, 100, 26214}, 26214), 0);
}

}  // namespace
}  // namespace kmf2pl
