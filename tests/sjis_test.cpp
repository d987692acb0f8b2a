// Shift-JIS to JIS X 0208: one code, the character count, the whole text.
#include "fonts/sjis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace kmf2pl {
namespace {

TEST(SjisCodeToJis, KnownCodes) {
  struct Case {
    uint16_t sjis;
    uint16_t jis;
  };
  const Case cases[] = {
      {0x8ABF, 0x3441},
      {0x8E9A, 0x3B7A},
      {0x8140, 0x2121},  // the ideographic space
      {0x82A0, 0x2422},  // hiragana a
      {0x889F, 0x3021},
      {0x9FFC, 0x5E7E},
      {0xE040, 0x5F21},
      {0xEAA4, 0x7426},
      {0xEFFC, 0x7E7E},
      // The edges of the three trail byte ranges.
      {0x817E, 0x215F},
      {0x8180, 0x2160},
      {0x819E, 0x217E},
      {0x819F, 0x2221},
      {0x81FC, 0x227E},
      // No valid pair: lead bytes 0xF0 to 0xFC and those outside the lead
      // ranges, trail bytes outside theirs.
      {0xF040, 0},
      {0xF540, 0},
      {0xFCFC, 0},
      {0xFD40, 0},
      {0x8040, 0},
      {0xA040, 0},
      {0xDF40, 0},
      {0x4140, 0},
      {0x813F, 0},
      {0x817F, 0},
      {0x81FD, 0},
      {0x8100, 0},
      {0x0000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(sjis_code_to_jis(c.sjis), c.jis) << std::hex << c.sjis;
}

TEST(SjisCodeToJis, EveryCode) {
  // Against the arithmetic written the other way round: the JIS code back
  // to Shift-JIS.  Every valid code maps to a distinct JIS code with both
  // bytes in 0x21 to 0x7E, and back to itself.
  std::set<uint16_t> seen;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const unsigned h = code >> 8, l = code & 0xFF;
    const bool valid = ((h >= 0x81 && h <= 0x9F) || (h >= 0xE0 && h <= 0xEF)) &&
                       ((l >= 0x40 && l <= 0x7E) || (l >= 0x80 && l <= 0xFC));
    const uint16_t jis = sjis_code_to_jis(static_cast<uint16_t>(code));
    if (!valid) {
      EXPECT_EQ(jis, 0) << std::hex << code;
      continue;
    }
    const unsigned row = jis >> 8, column = jis & 0xFF;
    ASSERT_TRUE(row >= 0x21 && row <= 0x7E && column >= 0x21 && column <= 0x7E) << std::hex << code;
    EXPECT_TRUE(seen.insert(jis).second) << std::hex << code;
    const unsigned lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
    const unsigned trail = row % 2 == 1 ? column + (column <= 0x5F ? 0x1F : 0x20) : column + 0x7E;
    EXPECT_EQ(lead << 8 | trail, code) << std::hex << code;
  }
  EXPECT_EQ(seen.size(), 94u * 94u);
}

TEST(SjisCharCount, Texts) {
  struct Case {
    std::string_view text;
    size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\x8A\xBF", 1},
      {"a\x8A\xBF"
       "b",
       3},
      {"\xF0\x40\xFC\xFC", 2},          // user-defined lead bytes count
      {"\xFD\x40\x80\x40\xA0\x40", 6},  // bytes that are no lead count one each
      // A lead byte without its trail byte ends the count.
      {"\x8A", 0},
      {"ab\x8A", 2},
      {"\x8A\x20zz", 0},
      {"\x8A\xBF\x8A\x7F\x8E\x9A", 1},
      {std::string_view("ab\0cd", 5), 2},  // the count ends at a NUL
  };
  for (const Case& c : cases) EXPECT_EQ(sjis_char_count(c.text), c.count) << c.text;
}

TEST(SjisToJis, Texts) {
  struct Case {
    std::string_view sjis;
    std::string_view jis;
  };
  const Case cases[] = {
      {"\x8A\xBF\x8E\x9A", "4A;z"},
      {"", ""},
      {"\xF0\x40\x8A\xBF", "4A"},
      {"\x8A\xBF\x8A\x7F\x8E\x9A", "4A"},
      {"\x8A\xBF\x8E", "4A"},
      {"AB\x8A\xBF", "4A"},
      {"A\x8A\xBF", ""},
      {"ABCDEFG", ""},
      {std::string_view("\x8A\xBF\0\x8E\x9A", 5), "4A"},
  };
  for (const Case& c : cases) {
    char jis[JIS_BUFFER_SIZE];
    const size_t length = sjis_to_jis(c.sjis, jis);
    EXPECT_EQ(std::string_view(jis, length), c.jis) << c.sjis;
    EXPECT_EQ(jis[length], '\0') << c.sjis;
  }
}

TEST(SjisToJis, NeverOverrunsTheBuffer) {
  // 300 characters would give 600 JIS bytes; the string is cut at 254.
  std::string sjis;
  for (int i = 0; i < 300; ++i) sjis += "\x8E\x9A";
  char jis[JIS_BUFFER_SIZE];
  const size_t length = sjis_to_jis(sjis, jis);
  ASSERT_EQ(length, JIS_BUFFER_SIZE - 2);
  EXPECT_EQ(jis[length], '\0');
  EXPECT_EQ(std::string_view(jis, 4), ";z;z");
}

// The conversion as a count and then one pass over the pairs, the way it
// reads: for i below the character count of the text, the pair at 2i
// converted, the pairs with no code left out, until the buffer is full.
std::string direct_sjis_to_jis(std::string_view sjis) {
  const std::string_view s = sjis.substr(0, sjis.find('\0'));
  const size_t count = sjis_char_count(s);
  std::string jis;
  for (size_t i = 0; i < count && 2 * i < s.size(); ++i) {
    const unsigned high = static_cast<uint8_t>(s[2 * i]);
    const unsigned low = 2 * i + 1 < s.size() ? static_cast<uint8_t>(s[2 * i + 1]) : 0;
    const uint16_t code = sjis_code_to_jis(static_cast<uint16_t>(high << 8 | low));
    if (code == 0) continue;
    if (jis.size() + 2 >= JIS_BUFFER_SIZE) break;
    jis += static_cast<char>(code >> 8);
    jis += static_cast<char>(code & 0xFF);
  }
  return jis;
}

TEST(SjisToJis, MatchesTheDirectConversion) {
  // Texts of the bytes where the rules change: lead bytes with and without
  // a code, trail bytes at the ends of their ranges, bytes that are
  // neither, single-byte characters and NUL; pairs mostly valid, so that
  // long runs of pairs come before whatever breaks them.
  const uint8_t leads[] = {0x81, 0x8A, 0x9F, 0xE0, 0xEF, 0xF0, 0xFC};
  const uint8_t trails[] = {0x40, 0x7E, 0x80, 0x9E, 0x9F, 0xBF, 0xFC};
  const uint8_t others[] = {0x00, 0x20, 0x41, 0x7F, 0x80, 0xA0, 0xDF, 0xFD, 0xFF, 0x3F};
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Long texts whose pairs fill the buffer before and after a break.
  std::string pairs;
  for (int i = 0; i < 300; ++i) pairs += "\x8E\x9A";
  for (const std::string& text : {pairs, "AB" + pairs, "\xF0\x40" + pairs, "A" + pairs, pairs + "AB" + pairs,
                                  pairs.substr(0, 200) + "\x8A\x7F" + pairs}) {
    char jis[JIS_BUFFER_SIZE];
    const size_t size = sjis_to_jis(text, jis);
    EXPECT_EQ(std::string_view(jis, size), direct_sjis_to_jis(text)) << text.size();
  }
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t length = round < 19000 ? next(40) : 200 + next(400);
    while (text.size() < length) {
      const uint32_t kind = next(20);
      if (kind < 16) {
        text += static_cast<char>(leads[next(sizeof leads)]);
        text += static_cast<char>(trails[next(sizeof trails)]);
      } else if (kind < 18) {
        text += static_cast<char>(others[next(sizeof others)]);
      } else {
        text += static_cast<char>(leads[next(sizeof leads)]);
        text += static_cast<char>(others[next(sizeof others)]);
      }
    }
    char jis[JIS_BUFFER_SIZE];
    const size_t size = sjis_to_jis(text, jis);
    ASSERT_EQ(std::string_view(jis, size), direct_sjis_to_jis(text)) << "round " << round;
    ASSERT_EQ(jis[size], '\0');
  }
}

}  // namespace
}  // namespace kmf2pl
