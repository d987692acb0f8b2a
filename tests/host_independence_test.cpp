// Values that come out differently when a step is left to the host's
// floating point (double arithmetic, a binary128 or 64-bit long double,
// fused multiply-add, -ffast-math): they must be the same bytes in every
// build, 32-bit x86, 64-bit and 32-bit ARM and -O3 -ffast-math included.
// And the decimal reading behind -W and the F record's spacing must round
// correctly with every C library.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/decimal.h"
#include "program/options.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::plot;

std::vector<std::string> lines_of(const std::string& stream) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = stream.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(stream.substr(start, end - start));
  }
  if (start < stream.size()) lines.push_back(stream.substr(start));
  return lines;
}

TEST(HostIndependence, PenWidthsOnHalfMillimetresFallOneStepShort) {
  // w / 0.025 * 0.85 is a whole number for these widths; formed in extended
  // precision it lies just below it (double arithmetic gives one more).
  const struct {
    double width;
    int16_t pitch;
  } cases[] = {{0.5, 16}, {1.0, 33}, {1.5, 50}, {2.0, 67}, {2.5, 84}, {3.0, 101}, {5.0, 169},
               {0.3, 10}, {0.35, 11}, {0.025, 0}};
  for (const auto& c : cases) EXPECT_EQ(pitch_for_pen_width(c.width), c.pitch) << c.width;
}

TEST(HostIndependence, FillStrokesOfAHalfMillimetrePen) {
  EXPECT_EQ(lines_of(plot("O,1,1,\nB,5,0,0,300,100,1,\n", {"-W0.5"})),
            (std::vector<std::string>{"J2", "M16,11776", "D16,11776,16,11784,32,11784,32,11776",
                                      "D48,11776,48,11784,64,11784,64,11776",
                                      "D80,11776,80,11784,96,11784,96,11776"}));
}

TEST(HostIndependence, KanjiBaselineOffsets) {
  // size * 0.265 rounded to a double, then * 0.25 / 0.025 in extended
  // precision: one step less than double arithmetic gives for these sizes.
  const struct {
    int size;
    const char* offset_line;
  } cases[] = {{60, "R0,-158"}, {100, "R0,-264"}, {120, "R0,-317"}, {300, "R0,-794"},
               {10, "R0,-26"},  {-60, "R0,158"}};
  for (const auto& c : cases) {
    const std::string records = "F,6,0,0," + std::to_string(c.size) + ",0,0,0,\nM,2,0,0,\nK,-1,\x88\x9f,\n";
    const std::vector<std::string> lines = lines_of(plot(records));
    ASSERT_GE(lines.size(), 7u) << c.size;
    EXPECT_EQ(lines[5], c.offset_line) << c.size;
  }
  // Along y the offset goes to the right.
  const std::vector<std::string> lines = lines_of(plot("F,6,0,0,60,0,0,1,\nM,2,0,0,\nK,-1,\x88\x9f,\n"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], "R158,0");
}

TEST(HostIndependence, PolygonRingPoint) {
  // Vertices at 0 and 654 steps, centre 327, 33 rings of pitch 10: ring 11
  // lies at 0 - (0 - 327) / 33 * 11, exactly 109 in extended precision and
  // 108.99999999999999 in double.
  const std::vector<std::string> lines = lines_of(plot("O,1,1,\nD,6,2,1,0,29500,1635,29500,\n"));
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[1], "M9,0");
  EXPECT_EQ(lines[2], "D9,0,644,0");
  EXPECT_EQ(lines[11], "D99,0,554,0");
  EXPECT_EQ(lines[12], "D109,0,545,0");
  EXPECT_EQ(lines[33], "D317,0,336,0");
}

TEST(HostIndependence, TextSizeAndAdvance) {
  // Font size command (size * factor * 0.3528), lead-in (size * 0.1 * 14.1f)
  // and advance ((width + spacing) * 14.1f) of a bold upright string.
  EXPECT_EQ(lines_of(plot("F,6,1,1,12,0.35,2,0,\nM,2,1000,20000,\nS,-1,Wi,\n")),
            (std::vector<std::string>{"J3",        "S3.08",     "Q0",    "^SL0",      "M400,3800", "M416,3800",
                                      "PW",        "M416,3800", "R10,0", "PW",        "M416,3800", "R20,0",
                                      "PW",        "M519,3800", "M519,3800", "Pi",    "M519,3800", "R10,0",
                                      "Pi",        "M519,3800", "R20,0", "Pi",        "M601,3800"}));
}

// Decimal text of m * 2^-e, all of its digits.
std::string exact_decimal(const std::vector<uint32_t>& factors, int e) {
  std::vector<uint32_t> digits{1};  // little-endian, base 10
  auto multiply = [&digits](uint64_t m) {
    uint64_t carry = 0;
    for (uint32_t& d : digits) {
      const uint64_t v = d * m + carry;
      d = static_cast<uint32_t>(v % 10);
      carry = v / 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(static_cast<uint32_t>(carry % 10));
  };
  for (uint32_t m : factors) multiply(m);
  for (int i = 0; i < e; ++i) multiply(5);  // m * 5^e * 10^-e
  while (digits.size() <= static_cast<size_t>(e)) digits.push_back(0);
  std::string text;
  for (size_t i = digits.size(); i-- > 0;) {
    text.push_back(static_cast<char>('0' + digits[i]));
    if (i == static_cast<size_t>(e)) text.push_back('.');
  }
  return text;
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(DecimalConversion, RoundsCorrectly) {
  // Compared as bits: under -ffast-math the program runs with subnormals
  // flushed, and == would take every subnormal for zero.
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0.1", 0x1.999999999999ap-4},
      {"0.35", 0x1.6666666666666p-2},
      {"0.3", 0x1.3333333333333p-2},
      {"0.025", 0x1.999999999999ap-6},
      {"0.85", 0x1.b333333333333p-1},
      {"1.25", 0x1.4p+0},
      {"1e23", 0x1.52d02c7e14af6p+76},
      {"7.2057594037927933e16", 0x1p+56},
      {"123456789012345678901234567890e-30", 0x1.f9add3746f65fp-4},
      // Around the least normal number and among the subnormals.
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"2.2250738585072012e-308", 0x1p-1022},
      {"2.2250738585072014e-308", 0x1p-1022},
      {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
      {"5e-324", 0x0.0000000000001p-1022},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 0x0.0000000000001p-1022},
      {"1e-400", 0.0},
      // Around the largest finite number.
      {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623158e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623159e308", std::bit_cast<double>(uint64_t{0x7FF0000000000000})},
      // Halfway between two doubles: ties go to the even one, any digit
      // beyond the halfway point decides.
      {"9007199254740993", 0x1p+53},
      {"9007199254740995", 0x1.0000000000002p+53},
      {"9007199254740993.000000000000000000001", 0x1.0000000000001p+53},
      {"9007199254740992.999999999999999999999", 0x1p+53},
      {"1.00000000000000011102230246251565404236316680908203125", 0x1p+0},
      {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p+0},
      {"1.00000000000000011102230246251565404236316680908203124", 0x1p+0},
      {"0.500000000000000055511151231257827021181583404541015625", 0x1p-1},
      {"0.500000000000000055511151231257827021181583404541015626", 0x1.0000000000001p-1},
      // Every digit of the halfway points 2^-1075 (between 0 and the least
      // subnormal), 3 * 2^-1075 and (2^53 - 1) * 2^-1075 (between the
      // largest subnormal and the least normal number).
      {exact_decimal({1}, 1075) + "1", 0x0.0000000000001p-1022},
      {exact_decimal({3}, 1075), 0x0.0000000000002p-1022},
      {exact_decimal({6361, 69431, 20394401}, 1075), 0x1p-1022},
      {exact_decimal({6361, 69431, 20394401}, 1075).substr(0, 400), 0x0.fffffffffffffp-1022},
      // The forms read: sign, point without digits on one side, exponent
      // only with digits; no hexadecimal, infinity or NaN.
      {" +0.5x", 0x1p-1},
      {"-0.35", -0x1.6666666666666p-2},
      {".5", 0x1p-1},
      {"5.", 0x1.4p+2},
      {"1e", 0x1p+0},
      {"1e+", 0x1p+0},
      {"2.5e-1", 0x1p-2},
      {"0x1p3", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"", 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(parse_decimal(c.text)), bits(c.value)) << c.text.substr(0, 80);
  }
}

TEST(DecimalConversion, OutOfRangeByMagnitude) {
  // Too small or too large for a double, whatever the sign of the exponent
  // or whether there is one.
  const double inf = std::bit_cast<double>(uint64_t{0x7FF0000000000000});
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"1e-400", 0.0},
      {"1e400", inf},
      {exact_decimal({1}, 1075), 0.0},  // halfway to the least subnormal: even
      {"0." + std::string(400, '0') + "1", 0.0},
      {"0." + std::string(400, '0') + "1e+50", 0.0},
      {"1" + std::string(400, '0'), inf},
      {"1" + std::string(400, '0') + "e-1", inf},
      {"-1" + std::string(400, '0') + "e-1", -inf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(parse_decimal(c.text)), bits(c.value)) << c.text.substr(0, 80);
  }
}

TEST(DecimalConversion, LengthOfTheNumberRead) {
  const struct {
    std::string_view text;
    size_t length;
  } cases[] = {
      {"0.3", 3}, {"0.3mm", 3}, {" +1.5e-1x", 8}, {"1e", 1}, {"1e+", 1}, {"1.", 2}, {".5", 2},
      {"", 0},    {"foo", 0},   {"-", 0},         {".", 0},  {" ", 0},   {"-.e1", 0}, {"1,5", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_length(c.text), c.length) << c.text;
}

TEST(DecimalConversion, CharacterSpacingIsReadAsADecimal) {
  auto text_with_spacing = [](std::string_view spacing) {
    return plot("F,6,0,0,10," + std::string(spacing) + ",0,0,\nM,2,0,0,\nS,-1,ab,\n");
  };
  EXPECT_EQ(text_with_spacing("1e-3"), text_with_spacing("0.001"));
  EXPECT_EQ(text_with_spacing("0.35"), text_with_spacing("3.5e-1"));
  EXPECT_EQ(text_with_spacing("0x1p3"), text_with_spacing("0"));
  EXPECT_NE(text_with_spacing("0.35"), text_with_spacing("0"));
}

}  // namespace
}  // namespace kmf2pl
