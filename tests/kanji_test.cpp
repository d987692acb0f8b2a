// The K record: the baseline offset, the Kanji size, the JIS text between
// Kanji-in and Kanji-out, bold strikes and the advance.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"
#include "text_support.h"

namespace kmf2pl {
namespace {

using test::after;
using test::AT_100_200;
using test::plot;
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
using test::reference_size_command;
#endif

// 0x8ABF and 0x8E9A, whose JIS codes are 0x3441 and 0x3B7A.
#define TWO_KANJI "\x8A\xBF\x8E\x9A"
#define TWO_JIS "\x1bK4A;z\x1bH"

struct KanjiCase {
  const char* name;
  const char* font;  // the F record after the move to (100, 200)
  const char* records;
  const char* stream;
};

class KanjiStream : public testing::TestWithParam<KanjiCase> {};

TEST_P(KanjiStream, SendsExactly) {
  const KanjiCase& c = GetParam();
  EXPECT_EQ(after(std::string(AT_100_200) + c.font, c.records), c.stream);
}

constexpr const char* SIZE_10 = "F,6,0,0,10,0,7,0,\n";

INSTANTIATE_TEST_SUITE_P(
    Records, KanjiStream,
    testing::Values(
        KanjiCase{"WorkedExample", SIZE_10, "K,-1," TWO_KANJI ",\n", "R0,-26\r\nS3.50\r\nP" TWO_JIS "\r\nM325,200\r\n"},
        KanjiCase{"DirectionOne", "F,6,0,0,10,0,7,1,\n", "K,-1," TWO_KANJI ",\n",
                  "R26,0\r\nS3.50\r\nP" TWO_JIS "\r\nM100,425\r\n"},
        KanjiCase{"BoldAlongX", "F,6,0,1,10,0,7,0,\n", "K,-1," TWO_KANJI ",\n",
                  "R0,-26\r\nS3.60\r\nP" TWO_JIS "\r\nM100,174\r\nR10,0\r\nP" TWO_JIS
                  "\r\nM100,174\r\nR20,0\r\nP" TWO_JIS "\r\nM325,200\r\n"},
        KanjiCase{"BoldSlantedAlongY", "F,6,0,3,10,0,7,-1,\n", "K,-1," TWO_KANJI ",\n",
                  "R26,0\r\nS3.49\r\nP" TWO_JIS "\r\nM126,200\r\nR0,10\r\nP" TWO_JIS
                  "\r\nM126,200\r\nR0,20\r\nP" TWO_JIS "\r\nM100,425\r\n"},
        KanjiCase{"SlantedIsNotBold", "F,6,0,2,10,0,7,0,\n", "K,-1," TWO_KANJI ",\n",
                  "R0,-26\r\nS3.48\r\nP" TWO_JIS "\r\nM325,200\r\n"},
        KanjiCase{"SpacingAddedOnce", "F,6,0,0,10,1.5,7,0,\n", "K,-1," TWO_KANJI ",\n",
                  "R0,-26\r\nS3.50\r\nP" TWO_JIS "\r\nM346,200\r\n"},
        KanjiCase{"NextTextFromTheNewPoint", SIZE_10, "K,-1," TWO_KANJI ",\nK,-1," TWO_KANJI ",\n",
                  "R0,-26\r\nS3.50\r\nP" TWO_JIS "\r\nM325,200\r\nR0,-26\r\nS3.50\r\nP" TWO_JIS "\r\nM550,200\r\n"},
        KanjiCase{"EmptyText", SIZE_10, "K,-1,,\n", "R0,-26\r\nS3.50\r\nP\x1bK\x1bH\r\nM100,200\r\n"},
        KanjiCase{"EmptyTextMovesBySpacing", "F,6,0,0,10,1,7,0,\n", "K,-1,,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK\x1bH\r\nM114,200\r\n"},
        // Invalid pairs are left out but advance like valid ones.
        KanjiCase{"UserDefinedLeadBytesConvertToNothing", SIZE_10, "K,-1,\xF0\x40\x8A\xBF\xFC\xFC,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK4A\x1bH\r\nM438,200\r\n"},
        KanjiCase{"LeadWithoutTrailEndsTheConversion", SIZE_10, "K,-1,\x8A\xBF\x8A\x7F\x8E\x9A,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK4A\x1bH\r\nM438,200\r\n"},
        KanjiCase{"LeadWithoutTrailAtTheStart", SIZE_10, "K,-1,\x8A\x20" TWO_KANJI ",\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK\x1bH\r\nM438,200\r\n"},
        KanjiCase{"OddLength", SIZE_10, "K,-1,\x8A\xBF\x8E,\n", "R0,-26\r\nS3.50\r\nP\x1bK4A\x1bH\r\nM212,200\r\n"},
        // Pairs are taken from the start, two bytes at a time: a single-byte
        // character shifts every pair after it.
        KanjiCase{"SingleBytesBeforeAPair", SIZE_10, "K,-1,AB\x8A\xBF,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK4A\x1bH\r\nM325,200\r\n"},
        KanjiCase{"SingleByteMisalignsThePairs", SIZE_10, "K,-1,A\x8A\xBF,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK\x1bH\r\nM212,200\r\n"},
        // The steps past the end of a short text add nothing, not the bytes
        // a longer text left in the record buffer.
        KanjiCase{"NothingFromBeyondTheText", SIZE_10, "K,-1," TWO_KANJI TWO_KANJI ",\nK,-1,ABCD,\n",
                  "R0,-26\r\nS3.50\r\nP\x1bK4A;z4A;z\x1bH\r\nM551,200\r\n"
                  "R0,-26\r\nS3.50\r\nP\x1bK\x1bH\r\nM776,200\r\n"},
        KanjiCase{"NumericFormSendsNothing", SIZE_10, "K,2,1,2,\n", ""},
        KanjiCase{"NoPenLineEvenAfterAColourChange", "F,6,0,0,10,0,3,0,\n", "K,-1," TWO_KANJI ",\n",
                  "R0,-26\r\nS3.50\r\nP" TWO_JIS "\r\nM325,200\r\n"}),
    [](const testing::TestParamInfo<KanjiCase>& info) { return info.param.name; });

TEST(KanjiRecord, BoldShiftIsTheHatchPitch) {
  EXPECT_EQ(after(std::string(AT_100_200) + "F,6,0,1,10,0,7,1,\n", "K,-1," TWO_KANJI ",\n", {"-W0.5"}),
            "R26,0\r\nS3.60\r\nP" TWO_JIS "\r\nM126,200\r\nR0,16\r\nP" TWO_JIS "\r\nM126,200\r\nR0,32\r\nP" TWO_JIS
            "\r\nM100,425\r\n");
}

// Offsets, sizes and the move after two characters, pinned: sizes 60, 100,
// 120 and 200 give one step less than exact or double arithmetic would;
// 20, 40, 80 and 160 one more than t not stored as a double would.
TEST(KanjiRecord, SizeTable) {
  struct Case {
    int size;
    const char* offset_move;
    const char* size_command;
    int end_x;
  };
  const Case cases[] = {
      {8, "R0,-21", "S2.80", 280},
      {10, "R0,-26", "S3.50", 325},
      {12, "R0,-31", "S4.20", 370},
      {24, "R0,-63", "S8.40", 641},
      {60, "R0,-158", "S21.00", 1453},
      {20, "R0,-53", "S7.00", 551},
      {40, "R0,-106", "S14.00", 1002},
      {80, "R0,-212", "S28.00", 1904},
      {100, "R0,-264", "S35.00", 2356},
      {120, "R0,-317", "S42.00", 2807},
      {160, "R0,-424", "S56.00", 3709},
      {200, "R0,-529", "S70.00", 4612},
      {0, "R0,-0", "S0.00", 100},
      // A negative size moves the other way, as one signed number.
      {-10, "R0,26", "S-3.50", -125},
      {-20, "R0,53", "S-7.00", -351},
      {-60, "R0,158", "S-21.00", -1253},
  };
  for (const Case& c : cases) {
    const std::string font = "F,6,0,0," + std::to_string(c.size) + ",0,7,0,\n";
    EXPECT_EQ(after(std::string(AT_100_200) + font, "K,-1," TWO_KANJI ",\n"),
              std::string(c.offset_move) + "\r\n" + c.size_command + "\r\nP" TWO_JIS "\r\nM" + std::to_string(c.end_x) +
                  ",200\r\n")
        << "size " << c.size;
  }
}

TEST(KanjiRecord, LongestText) {
  // 123 characters fill the input line; all 246 JIS bytes go out in one
  // print command.
  std::string sjis;
  std::string jis;
  for (int i = 0; i < 123; ++i) {
    sjis += "\x8A\xBF";
    jis += "4A";
  }
  EXPECT_EQ(after(std::string(AT_100_200) + SIZE_10, "K,-1," + sjis + ",\n"),
            "R0,-26\r\nS3.50\r\nP\x1bK" + jis + "\x1bH\r\nM13974,200\r\n");
}

TEST(KanjiRecord, SizeOffsetAndAdvanceFollowEveryFontRecord) {
  // One stream of F and K records, the F records changing the size, the
  // style, the font, the spacing or nothing, and the same F records once
  // more: each K record sends what it sends after its F record alone, so
  // nothing worked out for an earlier F record stays.  More fonts than the
  // cache has places: the second round finds some kept and works the others
  // out again.
  struct Font {
    char font;
    char style;
    int size;
    std::string spacing;
  };
  std::vector<Font> fonts = {{'0', '0', 10, "0.5"}, {'0', '0', 12, "0.5"}, {'0', '0', 12, "0.5"}, {'0', '0', 12, "2"},
                        {'0', '0', 12, "-0"},  {'0', '0', 12, "0"},   {'0', '1', 12, "0"},   {'1', '1', 12, "0"},
                        {'1', '0', 12, "0.5"}, {'4', '0', 12, "0.5"}, {'4', '1', 60, "0.5"}, {'4', '1', -60, "0.5"},
                        {'2', '7', -60, "1e9"}, {'0', '0', 0, "0.5"}, {'0', '0', 8, "-7.25"}, {'3', '3', 24, "0.5"},
                        {'0', '0', 10, "0.5"}};
  for (int size = 40; size < 240; ++size) fonts.push_back({'1', '0', size, "0.25"});
  const std::vector<Font> first_round = fonts;
  fonts.insert(fonts.end(), first_round.begin(), first_round.end());
  std::string records;
  std::string expected;
  // Before any F record too.
  const std::string first = std::string(AT_100_200) + "K,-1," TWO_KANJI ",\n";
  records += first;
  expected += plot(first);
  for (const Font& f : fonts) {
    const std::string lines = std::string(AT_100_200) + "F,6," + std::string(1, f.font) + "," +
                              std::string(1, f.style) + "," + std::to_string(f.size) + "," + f.spacing +
                              ",7,0,\nK,-1," TWO_KANJI ",\nK,-1,\x8A\xBF,\n" + std::string(AT_100_200) +
                              "K,-1," TWO_KANJI ",\n";
    records += lines;
    expected += plot(lines);
  }
  EXPECT_EQ(plot(records), expected);
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// Here long double is the x87 80-bit format, whose arithmetic the
// converter's extended type reproduces: offset, Kanji size and advance are
// checked against a long double reference for sizes -100 to 400, many
// spacings, both directions and texts of 0 to 3 characters.
// head, decimal n, tail.  (Built by appending: GCC 12 warns wrongly about
// "literal" + std::string at -O2.)
std::string with_number(std::string_view head, long long n, std::string_view tail) {
  std::string line(head);
  line += std::to_string(n);
  line += tail;
  return line;
}

TEST(KanjiRecord, MatchesLongDoubleReference) {
  const char* const spacings[] = {"0",   "0.5", "1",    "1.5",  "2",   "-0.5", "0.25", "0.1",
                                  "0.3", "3.7", "-1.5", "0.05", "0.7", "10",   "-3.3"};
  struct Font {
    char code;
    char style;  // not bold: one print command
    double factor;
  };
  const Font fonts[] = {{'0', '2', 0.65906}, {'1', '0', 0.72831}, {'4', '0', 0.541686}};
  const long double steps_per_point = 14.1f;
  for (const Font& font : fonts) {
    for (const char* spacing : spacings) {
      for (int direction : {0, 1}) {
        for (int characters = 0; characters <= 3; ++characters) {
          std::string records;
          std::vector<std::string> expected;
          for (int size = -100; size <= 400; ++size) {
            records += "F,6," + std::string{font.code, ',', font.style} + "," + std::to_string(size) + "," + spacing +
                       ",7," + std::to_string(direction) + ",\n" + std::string(AT_100_200) + "K,-1," +
                       std::string(2 * static_cast<size_t>(characters), '\x88') + ",\n";
            const double t = static_cast<double>(static_cast<long double>(size) * static_cast<long double>(0.265));
            const long long offset = static_cast<long long>(
                static_cast<long double>(t) * static_cast<long double>(0.25) / static_cast<long double>(0.025));
            if (direction == 0) {
              expected.push_back(offset >= 0 ? with_number("R0,-", offset, "") : with_number("R0,", -offset, ""));
            } else {
              expected.push_back(with_number("R", offset, ",0"));
            }
            const double char_size = static_cast<double>(static_cast<long double>(size) * font.factor);
            expected.push_back(
                reference_size_command(static_cast<long double>(char_size) * static_cast<long double>(0.5292)));
            const long double a = (static_cast<long double>(characters * size) * static_cast<long double>(0.8) +
                                   static_cast<long double>(std::strtod(spacing, nullptr))) *
                                  steps_per_point;
            const long long along = static_cast<long long>(a + (direction == 0 ? 100 : 200));
            expected.push_back(direction == 0 ? with_number("M", along, ",200") : with_number("M100,", along, ""));
          }
          // Each F, M and K record triple sends eight lines: the F record's
          // size, direction and slant, the move, then the K record's offset
          // move, size, print command and final move.
          std::vector<std::string> lines;
          const std::string stream = plot(records);
          for (size_t at = 0; at < stream.size();) {
            const size_t end = stream.find("\r\n", at);
            lines.push_back(stream.substr(at, end - at));
            at = end + 2;
          }
          ASSERT_EQ(lines.size(), 8 * (expected.size() / 3));
          std::vector<std::string> kanji_lines;
          for (size_t i = 0; i < lines.size(); i += 8) {
            kanji_lines.push_back(lines[i + 4]);
            kanji_lines.push_back(lines[i + 5]);
            kanji_lines.push_back(lines[i + 7]);
          }
          ASSERT_EQ(kanji_lines.size(), expected.size());
          for (size_t i = 0; i < kanji_lines.size(); ++i) {
            EXPECT_EQ(kanji_lines[i], expected[i])
                << "font " << font.code << " spacing " << spacing << " direction " << direction << " characters "
                << characters << " size " << static_cast<int>(i / 3) - 100;
          }
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace kmf2pl
