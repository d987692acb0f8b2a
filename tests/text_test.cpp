// The S record: one print command per character, bold strikes, the lead-in
// and the advance; the character widths behind it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "commands/command_buffer.h"
#include "commands/packed_line.h"
#include "fonts/metrics.h"
#include "numeric/extended.h"
#include "test_support.h"
#include "text_support.h"

namespace kmf2pl {
namespace {

using test::after;
using test::AT_100_200;
using test::plot;

// "M" x "," y.  (Built by appending: GCC 12 warns wrongly about
// "literal" + std::string at -O2.)
std::string move_line(long long x, long long y) {
  std::string line = "M";
  line += std::to_string(x);
  line += ',';
  line += std::to_string(y);
  return line;
}

struct TextCase {
  const char* name;
  const char* font;  // the F record after the move to (100, 200)
  const char* records;
  const char* stream;
};

class TextStream : public testing::TestWithParam<TextCase> {};

TEST_P(TextStream, SendsExactly) {
  const TextCase& c = GetParam();
  EXPECT_EQ(after(std::string(AT_100_200) + c.font, c.records), c.stream);
}

constexpr const char* SIZE_10 = "F,6,0,0,10,0,7,0,\n";

INSTANTIATE_TEST_SUITE_P(
    Records, TextStream,
    testing::Values(TextCase{"WorkedExample", SIZE_10, "S,-1,Ab,\n",
                             "M114,200\r\nPA\r\nM195,200\r\nM195,200\r\nPb\r\nM259,200\r\n"},
                    // The current point ends at 245, the lead-in left of the pen: the
                    // next text begins where the pen stands.
                    TextCase{"NextTextStartsAtThePen", SIZE_10, "S,-1,Ab,\nS,-1,A,\n",
                             "M114,200\r\nPA\r\nM195,200\r\nM195,200\r\nPb\r\nM259,200\r\n"
                             "M259,200\r\nPA\r\nM340,200\r\n"},
                    TextCase{"BoldStrikesAlongX", "F,6,0,1,10,0,7,0,\n", "S,-1,Ab,\n",
                             "M114,200\r\nPA\r\nM114,200\r\nR10,0\r\nPA\r\nM114,200\r\nR20,0\r\nPA\r\nM195,200\r\n"
                             "M195,200\r\nPb\r\nM195,200\r\nR10,0\r\nPb\r\nM195,200\r\nR20,0\r\nPb\r\nM259,200\r\n"},
                    TextCase{"BoldSlantedStrikesAlongY", "F,6,0,3,10,0,7,1,\n", "S,-1,Ab,\n",
                             "M100,200\r\nPA\r\nM100,200\r\nR0,10\r\nPA\r\nM100,200\r\nR0,20\r\nPA\r\nM100,281\r\n"
                             "M100,281\r\nPb\r\nM100,281\r\nR0,10\r\nPb\r\nM100,281\r\nR0,20\r\nPb\r\nM100,345\r\n"},
                    TextCase{"SlantedIsNotBold", "F,6,0,2,10,0,7,0,\n", "S,-1,A,\n", "M114,200\r\nPA\r\nM195,200\r\n"},
                    TextCase{"DirectionOneHasNoLeadIn", "F,6,0,0,10,0,7,1,\n", "S,-1,Ab,\nS,-1,A,\n",
                             "M100,200\r\nPA\r\nM100,281\r\nM100,281\r\nPb\r\nM100,345\r\n"
                             "M100,345\r\nPA\r\nM100,426\r\n"},
                    TextCase{"DirectionMinusOneWritesAlongY", "F,6,0,0,10,0,7,-1,\n", "S,-1,Ab,\n",
                             "M100,200\r\nPA\r\nM100,281\r\nM100,281\r\nPb\r\nM100,345\r\n"},
                    TextCase{"Size12Spacing1_5", "F,6,0,0,12,1.5,7,0,\n", "S,-1,Ab,\nS,-1,A,\n",
                             "M116,200\r\nPA\r\nM235,200\r\nM235,200\r\nPb\r\nM333,200\r\n"
                             "M333,200\r\nPA\r\nM452,200\r\n"},
                    TextCase{"Spacing0_5", "F,6,0,0,10,0.5,7,0,\n", "S,-1,Ab,\n",
                             "M114,200\r\nPA\r\nM202,200\r\nM202,200\r\nPb\r\nM273,200\r\n"},
                    TextCase{"FixedPitchFont", "F,6,4,0,10,0,7,0,\n", "S,-1,iW,\n",
                             "M114,200\r\nPi\r\nM198,200\r\nM198,200\r\nPW\r\nM282,200\r\n"},
                    // The escapes of the text form give CR and LF; they are printed like
                    // any other character, with the width 0.56.
                    TextCase{"ControlCharactersSentUnchanged", SIZE_10, "S,-1,\\n\\r,\n",
                             "M114,200\r\nP\r\r\nM192,200\r\nM192,200\r\nP\n\r\nM270,200\r\n"},
                    TextCase{"HighBytesSentUnchanged", SIZE_10, "S,-1,\xE9\x82,\n",
                             "M114,200\r\nP\xE9\r\nM192,200\r\nM192,200\r\nP\x82\r\nM270,200\r\n"},
                    TextCase{"CommasInsideTheText", SIZE_10, "S,-1,.,,\n",
                             "M114,200\r\nP.\r\nM164,200\r\nM164,200\r\nP,\r\nM214,200\r\n"},
                    TextCase{"TextWithoutFinalCommaKeepsItsLineFeed", SIZE_10, "S,-1,.\n",
                             "M114,200\r\nP.\r\nM164,200\r\nM164,200\r\nP\n\r\nM242,200\r\n"},
                    TextCase{"EmptyTextSendsNothing", SIZE_10, "S,-1,,\nS,-1,A,\n", "M114,200\r\nPA\r\nM195,200\r\n"},
                    TextCase{"NumericFormSendsNothing", SIZE_10, "S,2,65,66,\nS,-1,A,\n",
                             "M114,200\r\nPA\r\nM195,200\r\n"},
                    TextCase{"NoPenLineEvenAfterAColourChange", "F,6,0,0,10,0,2,0,\n", "S,-1,A,\n",
                             "M114,200\r\nPA\r\nM195,200\r\n"},
                    TextCase{"BoldShiftFollowsNegativeSize", "F,6,0,1,-10,0,7,0,\n", "S,-1,A,\n",
                             "M86,200\r\nPA\r\nM86,200\r\nR10,0\r\nPA\r\nM86,200\r\nR20,0\r\nPA\r\nM4,200\r\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TextRecord, SumIsTruncatedTowardZero) {
  // -186 + 81.78 is -104.22: the sum truncates to -104; truncating the
  // advance alone would give -186 + 81 = -105.
  EXPECT_EQ(after(std::string("M,2,-500,29000,\n") + SIZE_10, "S,-1,A,\nS,-1,A,\n"),
            "M-186,200\r\nPA\r\nM-104,200\r\nM-104,200\r\nPA\r\nM-22,200\r\n");
}

TEST(TextRecord, BoldShiftIsTheHatchPitch) {
  EXPECT_EQ(after(std::string(AT_100_200) + "F,6,0,1,10,0,7,0,\n", "S,-1,A,\n", {"-W0.5"}),
            "M114,200\r\nPA\r\nM114,200\r\nR16,0\r\nPA\r\nM114,200\r\nR32,0\r\nPA\r\nM195,200\r\n");
  EXPECT_EQ(after(std::string(AT_100_200) + "F,6,0,3,10,0,7,1,\n", "S,-1,A,\n", {"-W1"}),
            "M100,200\r\nPA\r\nM100,200\r\nR0,33\r\nPA\r\nM100,200\r\nR0,66\r\nPA\r\nM100,281\r\n");
  // A pitch of 0 is used as it is: the strikes land on the first.
  EXPECT_EQ(after(std::string(AT_100_200) + "F,6,0,1,10,0,7,0,\n", "S,-1,A,\n", {"-W0"}),
            "M114,200\r\nPA\r\nM114,200\r\nR0,0\r\nPA\r\nM114,200\r\nR0,0\r\nPA\r\nM195,200\r\n");
}

TEST(TextRecord, BeforeAnyFontRecord) {
  // Upright font '0' at 10 points along +x, as after "F,6,0,0,10,0,..".
  EXPECT_EQ(after(AT_100_200, "S,-1,Ab,\n"), "M114,200\r\nPA\r\nM195,200\r\nM195,200\r\nPb\r\nM259,200\r\n");
}

TEST(TextRecord, HugeSpacingHoldsAtTheEndOfTheRange) {
  // 1e99 points: the sum is held at INT32_MAX, whose low 16 bits print -1.
  EXPECT_EQ(after(std::string(AT_100_200) + "F,6,0,0,10,1e99,7,0,\n", "S,-1,A,\n"), "M114,200\r\nPA\r\nM-1,200\r\n");
}

// The moves of the text "Ab.mI" from (100, 200), pinned where the single
// precision 14.1 and the truncated sum matter.
TEST(TextRecord, AdvanceTable) {
  struct Case {
    int size;
    const char* spacing;
    std::vector<int> x;  // the two moves of each character
  };
  const Case cases[] = {
      {25, "1", {135, 353, 353, 529, 529, 670, 670, 867, 867, 1078}},
      {50, "1", {170, 593, 593, 931, 931, 1198, 1198, 1578, 1578, 1986}},
      {125, "0", {276, 1298, 1298, 2108, 2108, 2742, 2742, 3658, 3658, 4645}},
      {250, "0", {452, 2496, 2496, 4117, 4117, 5386, 5386, 7219, 7219, 9193}},
      {275, "0.5", {487, 2743, 2743, 4533, 4533, 5935, 5935, 7958, 7958, 10136}},
      {-6, "0", {92, 42, 42, 3, 3, -27, -27, -70, -70, -117}},
      {-10, "0", {86, 4, 4, -60, -60, -110, -110, -183, -183, -261}},
  };
  const std::string text = "Ab.mI";
  for (const Case& c : cases) {
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
      expected += move_line(c.x[2 * i], 200);
      expected += "\r\nP";
      expected += text[i];
      expected += "\r\n";
      expected += move_line(c.x[2 * i + 1], 200);
      expected += "\r\n";
    }
    const std::string font = "F,6,0,0," + std::to_string(c.size) + "," + c.spacing + ",7,0,\n";
    EXPECT_EQ(after(std::string(AT_100_200) + font, "S,-1," + text + ",\n"), expected)
        << "size " << c.size << " spacing " << c.spacing;
  }
}

TEST(CharWidth, ExamplesAtSize10) {
  struct Case {
    char font;
    char c;
    double width;
  };
  const Case cases[] = {
      {'0', 'A', 5.8}, {'0', 'i', 4.6}, {'0', 'm', 5.2}, {'0', 'I', 5.6}, {'0', '1', 5.6}, {'0', ' ', 4.6},
      {'0', '.', 3.6}, {'2', 'A', 5.8}, {'2', 'i', 4.6}, {'4', 'i', 6.0}, {'4', 'W', 6.0}, {'4', '\x80', 6.0},
  };
  // Within an ulp: 10 * 0.46 rounded to a double is not the double 4.6.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(char_width(c.font, 10, c.c), c.width) << c.font << " " << c.c;
  EXPECT_EQ(char_width('0', 0, 'A'), 0.0);
  EXPECT_EQ(char_width('0', -10, 'A'), -char_width('0', 10, 'A'));
}

TEST(CharWidth, EveryByte) {
  // The factors of the printable characters, listed by factor; every other
  // byte has 0.56.
  struct Group {
    double factor;
    std::string members;
  };
  const Group groups[] = {
      {0.36, "!',.:;`|"}, {0.46, " \"$()*/?[]^{}~abcdefghijklnopqrstuvwxyz"},  {0.52, "Jm"},
      {0.56, "1I_@\\"},   {0.58, "#%&+-<=>023456789ABCDEFGHKLMNOPQRSTUVWXYZ"},
  };
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    double factor = 0.56;
    for (const Group& g : groups) {
      if (g.members.find(c) != std::string::npos) factor = g.factor;
    }
    // Size 1 gives the factor itself.
    EXPECT_EQ(char_width('0', 1, c), factor) << "byte " << b;
    EXPECT_EQ(char_width('3', 1, c), factor) << "byte " << b;
    EXPECT_EQ(char_width('4', 1, c), 0.6) << "byte " << b;
  }
}

// The advance a = (w + spacing) * 14.1 of the S record, worked out directly.
Extended text_advance(char font, int32_t size, double spacing, char c) {
  return (Extended::from_double(char_width(font, size, c)) + Extended::from_double(spacing)) *
         Extended::from_float(STEPS_PER_POINT);
}

// Sums for the prepared advances: the ends of the 32-bit range, the numbers
// around 0 and around the powers of two (where the spacing of the
// extended values changes) both sides of zero, and a spread between.
std::vector<int32_t> sample_points() {
  std::vector<int32_t> points = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX};
  for (int32_t v = -40; v <= 40; ++v) points.push_back(v);
  for (int j = 1; j <= 30; ++j) {
    for (int32_t d = -2; d <= 2; ++d) {
      points.push_back((int32_t{1} << j) + d);
      points.push_back(-(int32_t{1} << j) + d);
    }
  }
  for (int32_t v = -33000; v <= 33000; v += 997) points.push_back(v);
  return points;
}

TEST(PreparedAdvance, AddsAsTheExtendedSum) {
  const std::vector<int32_t> points = sample_points();
  const double spacings[] = {0, 0.5, -0.5, 1.5, 0.1, 3.7, -3.3, 1e-3, -120, 1e99};
  const std::string characters = "|fmI1A\x80";  // one of each width class
  size_t integer_paths = 0;
  for (char font : std::string("04")) {
    for (int32_t size = -300; size <= 600; size += 7) {
      for (double spacing : spacings) {
        for (char c : characters) {
          const Extended a = text_advance(font, size, spacing, c);
          const PreparedAdvance prepared(a);
          integer_paths += prepared.integer_path() ? 1 : 0;
          for (int32_t cur : points) {
            ASSERT_EQ(prepared.add_to(cur), advance_point(cur, a))
                << "font " << font << " size " << size << " spacing " << spacing << " char " << c << " at " << cur;
          }
        }
      }
    }
  }
  // Most of them take the integer path: the test is no test of the other.
  EXPECT_GT(integer_paths, 2 * 129 * 10 * 7 * 3 / 4);
}

TEST(PreparedAdvance, AddsAsTheExtendedSumNearTheRoundingEdges) {
  // Advances of every exponent the integer path takes, their fraction just
  // above 0, just below 1 and in between, of both signs, added to numbers
  // that put the sum in every binade up to 2^32, just either side of its
  // powers of two: where the rounded sum can reach the next integer.
  const std::vector<int32_t> points = sample_points();
  size_t checked = 0;
  for (int exponent = -2; exponent <= 32; ++exponent) {
    const int fraction_bits = 63 - exponent;
    for (int pattern = 0; pattern < 12; ++pattern) {
      uint64_t fraction = 0;
      if (fraction_bits > 0 && fraction_bits < 64) {
        const uint64_t unit = uint64_t{1} << fraction_bits;
        const uint64_t patterns[] = {0, 1, 2, 3, unit - 1, unit - 2, unit - 3, unit / 2, unit / 2 + 1,
                                     unit / 2 - 1, unit / 3, unit - (unit >> 20)};
        fraction = patterns[pattern];
      }
      for (uint64_t whole_bits : {uint64_t{0}, uint64_t{0x5A5A5A5A5A5A5A5Au}}) {
        for (bool negative : {false, true}) {
          uint64_t significand = (uint64_t{1} << 63) | whole_bits;
          if (fraction_bits > 0 && fraction_bits < 64) {
            significand = (significand & ~((uint64_t{1} << fraction_bits) - 1)) | fraction;
          }
          const Extended a = Extended::from_x87_bits(
              {static_cast<uint16_t>((negative ? 0x8000 : 0) | (16383 + exponent)), significand});
          const PreparedAdvance prepared(a);
          EXPECT_EQ(prepared.integer_path(), exponent >= 0 && exponent <= 30);
          const int64_t whole = a.trunc();
          std::vector<int32_t> sums = points;
          for (int j = 0; j <= 32; ++j) {
            for (int64_t d = -2; d <= 2; ++d) {
              for (int64_t target : {(int64_t{1} << j) + d, -(int64_t{1} << j) + d}) {
                const int64_t cur = target - whole;
                if (cur >= INT32_MIN && cur <= INT32_MAX) sums.push_back(static_cast<int32_t>(cur));
              }
            }
          }
          for (int32_t cur : sums) {
            ASSERT_EQ(prepared.add_to(cur), advance_point(cur, a))
                << "exponent " << exponent << " pattern " << pattern << " negative " << negative << " at " << cur;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 100000u);
}

TEST(PreparedAdvance, AddsAsTheExtendedSumForSpecialValues) {
  const std::vector<int32_t> points = sample_points();
  const Extended specials[] = {
      Extended(),
      -Extended(),
      Extended::from_double(0.25),
      Extended::from_double(-0.75),
      Extended::from_double(2147483648.0),
      Extended::from_double(-3e9),
      Extended::from_double(1e300),
      Extended::from_double(std::numeric_limits<double>::infinity()),
      Extended::from_double(-std::numeric_limits<double>::infinity()),
      Extended::from_double(std::numeric_limits<double>::quiet_NaN()),
      Extended::from_double(std::numeric_limits<double>::denorm_min()),
  };
  for (const Extended& a : specials) {
    const PreparedAdvance prepared(a);
    EXPECT_FALSE(prepared.integer_path());
    for (int32_t cur : points) ASSERT_EQ(prepared.add_to(cur), advance_point(cur, a)) << cur;
  }
}

// The S record worked out directly, a character at a time, from the
// attributes: the lead-in, the moves, the print commands, the bold strikes
// and the advance by the width of each character.
struct DirectText {
  char font = '0';
  char style = '0';
  int32_t size = 10;
  double spacing = 0;
  int32_t direction = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t hatch_pitch = 10;

  static std::string number(int32_t v) { return std::to_string(static_cast<int16_t>(v)); }
  std::string move() const { return test::cat("M", number(x), ",", number(y), "\r\n"); }

  std::string draw(std::string_view text) {
    const int32_t lead_in = trunc_to_int32(Extended::from_int(size) * Extended::from_double(0.1) *
                                           Extended::from_float(STEPS_PER_POINT));
    std::string out;
    for (const char c : text) {
      if (direction == 0) x += lead_in;
      const std::string origin = move();
      out += origin + "P" + c + "\r\n";
      if (style == '1' || style == '3') {
        for (int32_t k = 1; k <= 2; ++k) {
          const std::string shift = number(hatch_pitch * k);
          out += origin + (direction == 0 ? "R" + shift + ",0" : "R0," + shift) + "\r\n" + "P" + c + "\r\n";
        }
      }
      int32_t& along = direction == 0 ? x : y;
      along = advance_point(along, text_advance(font, size, spacing, c));
      out += move();
      if (direction == 0) x -= lead_in;
    }
    return out;
  }
};

TEST(TextRecord, AdvancesFollowEveryFontRecord) {
  // One stream: texts before any F record, then F records changing one
  // attribute at a time (size, spacing, font, style, direction) or none,
  // each followed by texts, and the same F records once more.  Each text is
  // checked against the direct computation, so an advance kept from before
  // an F record would show.  More fonts than the cache has places: the
  // second round finds some fonts kept and works the others out again.
  struct Font {
    char font;
    char style;
    int32_t size;
    std::string spacing;
    int32_t direction;
  };
  std::vector<Font> fonts = {
      {'0', '0', 10, "0", 0},   {'0', '0', 12, "0", 0},    {'0', '0', 12, "0.5", 0},  {'4', '0', 12, "0.5", 0},
      {'0', '0', 12, "0.5", 0}, {'0', '1', 12, "0.5", 0},  {'0', '1', 12, "0.5", 1},  {'2', '3', 12, "0.5", 1},
      {'2', '3', 12, "0.5", 1}, {'1', '2', 30, "-1.5", 0}, {'1', '2', -30, "-1.5", 0}, {'3', '0', 0, "0", 0},
      {'0', '0', 0, "-0", 0},   {'0', '0', 7, "1e99", 0},  {'0', '0', 7, "0", -1},    {'4', '1', 400, "3.25", 0},
  };
  for (int32_t size = 40; size < 240; ++size) fonts.push_back({'1', '0', size, "0.25", 0});
  const std::vector<Font> first_round = fonts;
  fonts.insert(fonts.end(), first_round.begin(), first_round.end());
  const std::string texts[] = {"Ab", "|fmI1A.", "The quick (brown) fox; 12.5% & \x80\x01 more", "W"};
  std::string records;
  std::string expected;
  DirectText direct;
  const auto add_texts = [&](int32_t at_x, int32_t at_y) {
    // The move record sets the point in metafile units: 0.01 mm, 2.5 per step.
    records += test::cat("M,2,", at_x * 10 / 4, ",", 29500 - at_y * 10 / 4, ",\n");
    expected += test::cat("M", at_x, ",", at_y, "\r\n");
    direct.x = at_x;
    direct.y = at_y;
    for (const std::string& text : texts) {
      records += "S,-1," + text + ",\n";
      expected += direct.draw(text);
    }
  };
  add_texts(100, 200);
  for (const Font& f : fonts) {
    records += "F,6," + std::string(1, f.font) + "," + std::string(1, f.style) + "," + std::to_string(f.size) + "," +
               f.spacing + ",7," + std::to_string(f.direction) + ",\n";
    direct.font = f.font;
    direct.style = f.style;
    direct.size = f.size;
    direct.spacing = std::strtod(f.spacing.c_str(), nullptr);
    direct.direction = f.direction;
    expected += test::plot("F,6," + std::string(1, f.font) + "," + std::string(1, f.style) + "," +
                           std::to_string(f.size) + "," + f.spacing + ",7," + std::to_string(f.direction) + ",\n");
    add_texts(1000, 2000);
  }
  EXPECT_EQ(plot(records), expected);
}

TEST(TextRecord, DeviceGetsTheSameBytes) {
  // To a printer port the lines of a text go out one by one, to a file in
  // batches; the bytes are the same.  Long bold texts along both axes, with
  // characters that look like line ends, and Kanji texts.
  std::string long_text;
  for (int i = 0; i < 250; ++i) long_text += static_cast<char>(i % 7 == 0 ? 'P' : i % 11 == 0 ? '\r' : 'a' + i % 26);
  const std::string records = std::string("I,0,\n") + std::string(AT_100_200) + "S,-1," + long_text +
                              ",\nF,6,0,1,10,0,7,0,\nS,-1," + long_text + ",\nF,6,4,3,-12,0.5,2,1,\nS,-1," +
                              long_text + ",\nS,-1,\\r\\n,\nK,-1,\x8A\xBF\x8E\x9A,\nF,6,0,0,10,0,7,0,\nK,-1,\x8A\xBF,\nE\n";
  test::TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + records);
  DevicePaths devices;
  devices.prn = dir.write("lp0", "");
  ASSERT_EQ(test::run({in, "PRN"}, devices).status, 0);
  const std::string file = dir.file("out.plt");
  ASSERT_EQ(test::run({in, file}).status, 0);
  const std::string expected = plot(records);
  EXPECT_GT(expected.size(), 20000u);
  EXPECT_EQ(test::read_file(devices.prn), expected);
  EXPECT_EQ(test::read_file(file), expected);
}

TEST(PackNumber, MatchesTheStoredDigits) {
  // The number rule in a word and stored straight from the digit table:
  // the same digits, and nothing beyond them in the word.
  std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, -65536, 65535, 65536, 98304, -98305};
  for (int32_t v = -40000; v <= 70000; ++v) values.push_back(v);
  for (const int32_t v : values) {
    char stored[16];
    const size_t size = static_cast<size_t>(store_number(stored, v) - stored);
    const PackedBytes packed = pack_number(v);
    ASSERT_EQ(packed.size, size) << v;
    char unpacked[8];
    for (size_t i = 0; i < 8; ++i) unpacked[i] = static_cast<char>(packed.bytes >> (8 * i));
    ASSERT_EQ(std::string_view(unpacked, packed.size), std::string_view(stored, size)) << v;
    // Nothing beyond the number.
    ASSERT_EQ(packed.size == 8 ? 0 : packed.bytes >> (8 * packed.size), 0u) << v;
  }
  // On the sheet, 0 to 32767, the magnitude alone is the number; 32768 is
  // the magnitude of -32768.
  for (uint32_t m = 0; m <= 32768; ++m) {
    char stored[16];
    const size_t size = static_cast<size_t>(store_magnitude(stored, m) - stored);
    ASSERT_EQ(std::string_view(stored, size), std::to_string(m));
    const PackedBytes expected = m <= 32767 ? pack_number(static_cast<int32_t>(m)) : pack_text("32768", 5);
    ASSERT_EQ(pack_magnitude(m).bytes, expected.bytes) << m;
  }
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// Here long double is the x87 80-bit format, whose arithmetic the
// converter's extended type reproduces: the moves of a text with a
// character of every class are checked against a long double reference
// for sizes -100 to 400, many spacings and both directions.
double reference_factor(char font, char c) {
  static const char* const classes[] = {"|",
                                        "!',.:;`",
                                        "filrt()[]^{}",
                                        "/~?",
                                        "abcdeghjknopqsuvwxyz$*\" ",
                                        "mJ",
                                        "ABCDEFGHKLMNOPQRSTUVWXYZ023456789#<>+-=",
                                        "%&"};
  static const double factors[] = {0.36, 0.36, 0.46, 0.46, 0.46, 0.52, 0.58, 0.58};
  if (font == '4') return 0.6;
  for (int i = 0; i < 8; ++i) {
    if (std::string_view(classes[i]).find(c) != std::string_view::npos) return factors[i];
  }
  return 0.56;
}

TEST(TextRecord, AdvanceMatchesLongDoubleReference) {
  const char* const spacings[] = {"0",   "0.5", "1",    "1.5",  "2",   "-0.5", "0.25", "0.1",
                                  "0.3", "3.7", "-1.5", "0.05", "0.7", "10",   "-3.3", "1e-3"};
  const std::string text = "|!f/aJA%_\x80 W";
  const long double steps_per_point = 14.1f;
  for (char font : std::string("04")) {
    for (const char* spacing : spacings) {
      for (int direction : {0, 1}) {
        std::string records;
        std::vector<std::string> expected;
        for (int size = -100; size <= 400; ++size) {
          records += "F,6," + std::string(1, font) + ",0," + std::to_string(size) + "," + spacing + ",7," +
                     std::to_string(direction) + ",\n" + std::string(AT_100_200) + "S,-1," + text + ",\n";
          expected.push_back("M100,200");
          long long along = direction == 0 ? 100 : 200;
          const long long lead_in = direction == 0
                                        ? static_cast<long long>(static_cast<long double>(size) *
                                                                 static_cast<long double>(0.1) * steps_per_point)
                                        : 0;
          // Coordinates go out as their low 16 bits.
          auto move = [&] {
            const int16_t sent = static_cast<int16_t>(along);
            return direction == 0 ? move_line(sent, 200) : move_line(100, sent);
          };
          const double spacing_value = std::strtod(spacing, nullptr);
          for (char c : text) {
            along += lead_in;
            expected.push_back(move());
            const double w = static_cast<double>(static_cast<long double>(size) * reference_factor(font, c));
            const long double a =
                (static_cast<long double>(w) + static_cast<long double>(spacing_value)) * steps_per_point;
            along = static_cast<long long>(a + static_cast<long double>(along));
            expected.push_back(move());
            along -= lead_in;
          }
        }
        std::vector<std::string> got;
        const std::string stream = plot(records);
        for (size_t at = 0; at < stream.size();) {
          const size_t end = stream.find("\r\n", at);
          if (stream[at] == 'M') got.push_back(stream.substr(at, end - at));
          at = end + 2;
        }
        ASSERT_EQ(got.size(), expected.size());
        const size_t per_size = 1 + 2 * text.size();
        for (size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i], expected[i]) << "font " << font << " spacing " << spacing << " direction " << direction
                                         << " size " << static_cast<int>(i / per_size) - 100;
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace kmf2pl
