// The F record: the stored attributes, the pen line, the size, direction and
// slant commands; the factor table behind the size.
#include "fonts/font_size.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "records/tokenizer.h"
#include "test_support.h"
#include "text_support.h"

namespace kmf2pl {
namespace {

using test::plot;
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
using test::reference_size_command;
#endif

// One row of the stream table. The records run in a single conversion, so the pen left in the
// holder by one F record decides whether the next sends a J line.
struct StreamCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* records;
  const char* stream;
};

class FontStream : public testing::TestWithParam<StreamCase> {};

// Compares the entire stream, so an extra or missing line fails as surely as a wrong number: style
// 7 must send no ^SL line at all.
TEST_P(FontStream, SendsExactly) { EXPECT_EQ(plot(GetParam().records), GetParam().stream); }

// Colour 7 is in the holder at the start, so records with colour 7 send no
// pen line.
INSTANTIATE_TEST_SUITE_P(
    Records, FontStream,
    testing::Values(
        StreamCase{"Font0Size12", "F,6,0,0,12,0,7,0,\n", "S2.80\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"Font1Size12HundredthsKeepTheirZero", "F,6,1,0,12,0,7,0,\n", "S3.08\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"Font2AnyStyleNoSlant", "F,6,2,7,12,0,7,0,\n", "S3.41\r\nQ0\r\n"},
        StreamCase{"SizeZero", "F,6,0,0,0,0,7,0,\n", "S0.00\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"SlantByStyle", "F,6,0,0,12,0,7,0,\nF,6,0,1,12,0,7,0,\nF,6,0,2,12,0,7,0,\nF,6,0,3,12,0,7,0,\n",
                   "S2.80\r\nQ0\r\n^SL0\r\nS2.88\r\nQ0\r\n^SL0\r\n"
                   "S2.79\r\nQ0\r\n^SL0.2\r\nS2.79\r\nQ0\r\n^SL0.2\r\n"},
        StreamCase{"BoldOnlyChangesTheFactorOfFonts1And4", "F,6,1,3,12,0,7,0,\nF,6,4,0,12,0,7,0,\nF,6,4,1,12,0,7,0,\n",
                   "S3.08\r\nQ0\r\n^SL0.2\r\nS2.29\r\nQ0\r\n^SL0\r\nS2.25\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"OnlyFirstCharactersOfCodeAndStyle", "F,6,12,30,12,0,7,0,\n", "S3.08\r\nQ0\r\n^SL0.2\r\n"},
        StreamCase{"PenLineFirstOnColourChange", "F,6,0,0,12,0,3,0,\n", "J4\r\nS2.80\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"PenLineOnlyOnChange", "F,6,0,0,12,0,3,0,\nF,6,0,0,12,0,3,0,\nF,6,0,0,12,0,7,0,\n",
                   "J4\r\nS2.80\r\nQ0\r\n^SL0\r\nS2.80\r\nQ0\r\n^SL0\r\nJ8\r\nS2.80\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"ColourWithoutHolderSelectsNothing", "F,6,0,0,12,0,9,0,\nF,6,0,0,12,0,7,0,\n",
                   "S2.80\r\nQ0\r\n^SL0\r\nS2.80\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"DirectionSentAsIs", "F,6,0,0,12,0,7,-1,\nF,6,0,0,12,0,7,90,\n",
                   "S2.80\r\nQ-1\r\n^SL0\r\nS2.80\r\nQ90\r\n^SL0\r\n"},
        StreamCase{"EmptyFields", "F,6,,,,,,,\n", "J1\r\nS0.00\r\nQ0\r\n"},
        StreamCase{"MissingFieldsReadAsEmpty", "F,6,0,0,12,\n", "J1\r\nS2.80\r\nQ0\r\n^SL0\r\n"},
        // A negative size goes out as one signed decimal.
        StreamCase{"NegativeSize", "F,6,0,0,-12,0,7,0,\nF,6,0,0,-1,0,7,0,\n",
                   "S-2.80\r\nQ0\r\n^SL0\r\nS-0.23\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"SizeFieldAbove32767IsNegative", "F,6,0,0,40000,0,7,0,\n", "S-5958.94\r\nQ0\r\n^SL0\r\n"},
        // t * 100 is far past 16 bits; the hundredths stay right.
        StreamCase{"LargestSize", "F,6,2,0,32767,0,7,0,\n", "S9326.88\r\nQ0\r\n^SL0\r\n"},
        // Fonts without factors size like font '0'; fonts '0', '1' and '4'
        // size an unknown style like upright.
        StreamCase{"UnknownFontSizesLikeFont0", "F,6,9,0,12,0,7,0,\nF,6,A,1,12,0,7,0,\n",
                   "S2.80\r\nQ0\r\n^SL0\r\nS2.88\r\nQ0\r\n^SL0\r\n"},
        StreamCase{"UnknownStyleSizesLikeUpright", "F,6,0,5,12,0,7,0,\nF,6,1,x,12,0,7,0,\nF,6,4,9,12,0,7,0,\n",
                   "S2.80\r\nQ0\r\nS3.08\r\nQ0\r\nS2.29\r\nQ0\r\n"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// Colour 0 sends J1 by default, as the EmptyFields row shows; with this option the same colour
// must send J2.
TEST(FontRecord, PenLineFromPenTable) {
  EXPECT_EQ(plot("F,6,0,0,12,0,0,0,\n", {"-C21"}), "J2\r\nS2.80\r\nQ0\r\n^SL0\r\n");
}

// Looks at the conversion's state directly, since spacing does not show in the commands an F
// record sends.
TEST(FontRecord, StoresTheAttributes) {
  struct Case {
    const char* record;
    // An empty field is stored as NUL, not as the character '0'; the same holds for the style.
    char code;
    char style;
    // Size and direction wrap to signed 16 bits although the fields are wider: 70000 - 65536 =
    // 4464, and 99999 - 131072 = -31073.
    int32_t size;
    // The leading decimal part of the field counts: "2x" gives 2.0 and "abc", which has none,
    // gives 0.0.
    double spacing;
    int32_t direction;
  };
  const Case cases[] = {
      {"F,6,2,3,14,0.5,0,1,\n", '2', '3', 14, 0.5, 1}, {"F,6,0,0,10,-1.25,0,-1,\n", '0', '0', 10, -1.25, -1},
      {"F,6,0,0,10,.5,0,0,\n", '0', '0', 10, 0.5, 0},  {"F,6,0,0,10,1e1,0,0,\n", '0', '0', 10, 10.0, 0},
      {"F,6,0,0,10,2x,0,0,\n", '0', '0', 10, 2.0, 0},  {"F,6,0,0,10,abc,0,0,\n", '0', '0', 10, 0.0, 0},
      {"F,6,,,,,,,\n", '\0', '\0', 0, 0.0, 0},         {"F,6,0,0,70000,0,0,99999,\n", '0', '0', 4464, 0.0, -31073},
  };
  for (const Case& c : cases) {
    // A new conversion for each row, so that no attribute stored by an earlier record can make a
    // later row pass.
    auto cx = std::make_unique<Conversion>();
    // The split fills the record that the dispatch then reads; if it fails, the test stops here
    // instead of dispatching a record that was not filled.
    ASSERT_TRUE(split_record(c.record, cx->record));
    dispatch_command(*cx, cx->record);
    EXPECT_EQ(cx->state.font_code, c.code) << c.record;
    EXPECT_EQ(cx->state.font_style, c.style) << c.record;
    EXPECT_EQ(cx->state.font_size, c.size) << c.record;
    // Exact comparison works because the expected spacings, such as 0.5 and -1.25, have exact
    // binary forms.
    EXPECT_EQ(cx->state.char_spacing, c.spacing) << c.record;
    EXPECT_EQ(cx->state.text_direction, c.direction) << c.record;
  }
}

TEST(FontCharSize, FactorTable) {
  // Size 1 gives the factor itself.
  struct Case {
    char code;
    // Each character is one style that shares the row's factor. NUL ends the list, so an empty
    // style cannot be given here.
    const char* styles;
    double factor;
  };
  // Fonts '1' and '4' pair their styles because only bold changes the factor, while font '0' has
  // four different ones. The code '\x9f' is negative where char is signed, so it also checks that
  // such a code reaches the fallback.
  const Case cases[] = {
      {'0', "0", 0.661436},
      {'0', "1", 0.68156},
      {'0', "2", 0.65906},
      {'0', "3", 0.66106},
      {'1', "02", 0.72831},
      {'1', "13", 0.728185},
      {'2', "0123x\x01", 0.80681},
      {'3', "0123x\x01", 0.79106},
      {'4', "02", 0.541686},
      {'4', "13", 0.532686},
      // The fallbacks: an unknown style of fonts '0', '1', '4' is upright,
      // an unknown font is font '0'.
      {'0', "4x\x01", 0.661436},
      {'1', "4x", 0.72831},
      {'4', "4x", 0.541686},
      {'5', "0", 0.661436},
      {'\0', "1", 0.68156},
      {'\x9f', "x", 0.661436},
  };
  for (const Case& c : cases) {
    for (const char* s = c.styles; *s != '\0'; ++s) {
      EXPECT_EQ(font_char_size(c.code, *s, 1), c.factor) << c.code << " style " << *s;
      // The sign of the size must carry through without changing the magnitude.
      EXPECT_EQ(font_char_size(c.code, *s, -1), -c.factor) << c.code << " style " << *s;
    }
  }
  EXPECT_EQ(font_char_size('0', '0', 0), 0.0);
}

// Pinned size commands, the same on every host.
TEST(FontRecord, SizeCommandTable) {
  struct Case {
    char code;
    char style;
    int size;
    // The command without its CR LF.
    const char* command;
  };
  // Hundredths are cut, not rounded: size 5 of font '0' gives 5 * 0.661436 * 0.3528 = 1.1668 and
  // sends S1.16. Negative sizes are cut toward zero, so -32768 in font '2', about -9327.168, sends
  // S-9327.16.
  const Case cases[] = {
      {'0', '0', 1, "S0.23"},  {'0', '0', 5, "S1.16"},  {'0', '0', 7, "S1.63"},    {'0', '0', 9, "S2.10"},
      {'0', '0', 10, "S2.33"}, {'0', '0', 24, "S5.60"}, {'0', '0', 72, "S16.80"},  {'0', '0', 400, "S93.34"},
      {'0', '1', 10, "S2.40"}, {'0', '2', 10, "S2.32"}, {'0', '3', 10, "S2.33"},   {'1', '0', 10, "S2.56"},
      {'1', '1', 36, "S9.24"}, {'2', '0', 10, "S2.84"}, {'3', '0', 10, "S2.79"},   {'3', '2', 48, "S13.39"},
      {'4', '0', 10, "S1.91"}, {'4', '3', 10, "S1.87"}, {'0', '0', -24, "S-5.60"}, {'2', '0', -32768, "S-9327.16"},
  };
  for (const Case& c : cases) {
    char record[48];
    std::snprintf(record, sizeof record, "F,6,%c,%c,%d,0,7,0,\n", c.code, c.style, c.size);
    const std::string stream = plot(record);
    // Colour 7 sends no pen line, so the size command is the first line and ends at the first CR.
    EXPECT_EQ(stream.substr(0, stream.find('\r')), c.command) << record;
  }
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// Here long double is the x87 80-bit format, whose arithmetic the
// converter's extended type reproduces: the size command of every font,
// style and size from -100 to 400 is checked against a long double
// reference.
double reference_factor(char code, char style) {
  // Rows are fonts '0' to '4', columns styles '0' to '3'. The values are written out again here so
  // that the reference does not depend on the table under test.
  static const double factors[5][4] = {{0.661436, 0.68156, 0.65906, 0.66106},
                                       {0.72831, 0.728185, 0.72831, 0.728185},
                                       {0.80681, 0.80681, 0.80681, 0.80681},
                                       {0.79106, 0.79106, 0.79106, 0.79106},
                                       {0.541686, 0.532686, 0.541686, 0.532686}};
  // Other fonts take row 0 and other styles column 0, so '9' with 'x' gives 0.661436, the same
  // fallbacks the converter must apply.
  const int f = code >= '0' && code <= '4' ? code - '0' : 0;
  const int s = style >= '0' && style <= '3' ? style - '0' : 0;
  return factors[f][s];
}

// Each pair of font and style gets one plot with all 501 sizes; '9' and 'x' bring in the
// fallbacks.
TEST(FontRecord, SizeCommandMatchesLongDoubleReference) {
  for (char code : std::string("012349")) {
    for (char style : std::string("0123x")) {
      std::string records;
      std::vector<std::string> expected;
      for (int size = -100; size <= 400; ++size) {
        records +=
            "F,6," + std::string(1, code) + "," + std::string(1, style) + "," + std::to_string(size) + ",0,7,0,\n";
        // The constants are doubles widened, not long double literals.
        const double char_size = static_cast<double>(static_cast<long double>(size) * reference_factor(code, style));
        // The first product has been rounded to double before this second multiplication. Keeping
        // it in long double would skip a rounding step and could change the hundredths where a
        // value lies close to a cut.
        expected.push_back(
            reference_size_command(static_cast<long double>(char_size) * static_cast<long double>(0.3528)));
      }
      std::vector<std::string> got;
      const std::string stream = plot(records);
      // Walks the stream line by line, relying on every line, the last included, to end in CR LF.
      for (size_t at = 0; at < stream.size();) {
        const size_t end = stream.find("\r\n", at);
        // Slant commands begin with ^, so a leading S picks out the size commands alone, in record
        // order.
        if (stream[at] == 'S') got.push_back(stream.substr(at, end - at));
        at = end + 2;
      }
      // Must hold before the loop below, which uses one index for both lists.
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // Index 0 is size -100, so index 110 is reported as size 10.
        EXPECT_EQ(got[i], expected[i]) << "font " << code << " style " << style << " size " << (int(i) - 100);
      }
    }
  }
}
#endif

}  // namespace
}  // namespace kmf2pl
