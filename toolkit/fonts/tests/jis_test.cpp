#include "fonts/jis.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace dxygl {
namespace {

struct JisCase {
  uint8_t row, col;
  std::optional<char32_t> unicode;
};

TEST(JisDecoder, CharactersOfEveryKindAndUnassignedCodes) {
  const JisCase cases[] = {
      {0x34, 0x41, U'漢'},
      {0x3B, 0x7A, U'字'},
      {0x21, 0x21, U'\u3000'},  // the ideographic space
      {0x21, 0x41, U'\u301C'},  // the wave dash, as EUC-JP maps it
      {0x23, 0x30, U'０'},
      {0x24, 0x22, U'あ'},
      {0x25, 0x22, U'ア'},
      {0x30, 0x21, U'亜'},      // the first kanji of level 1
      {0x4F, 0x53, U'腕'},      // the last of level 1
      {0x50, 0x21, U'弌'},      // the first of level 2
      {0x74, 0x26, U'熙'},      // the last of JIS X 0208
      {0x22, 0x2F, std::nullopt},  // a gap in row 2
      {0x29, 0x21, std::nullopt},  // rows 9 to 15 are empty
      {0x74, 0x27, std::nullopt},  // past the last character
      {0x7E, 0x7E, std::nullopt},
      {0x20, 0x21, std::nullopt},  // bytes outside 0x21 to 0x7E
      {0x34, 0x7F, std::nullopt},
      {0xB4, 0xC1, std::nullopt},  // already EUC-JP: not a JIS code
      {0x00, 0x00, std::nullopt},
  };
  JisDecoder decoder;
  ASSERT_TRUE(decoder.usable()) << "the C library has no EUC-JP converter";
  for (const JisCase& c : cases) {
    EXPECT_EQ(decoder.decode(c.row, c.col), c.unicode) << std::hex << int(c.row) << ' ' << int(c.col);
  }
}

TEST(JisDecoder, AFailedCodeLeavesTheNextOneRight) {
  JisDecoder decoder;
  EXPECT_FALSE(decoder.decode(0x22, 0x2F));
  EXPECT_EQ(decoder.decode(0x34, 0x41), U'漢');
  JisDecoder moved = std::move(decoder);
  EXPECT_EQ(moved.decode(0x3B, 0x7A), U'字');
}

// Each code is remembered where no other code is: decoders that meet the
// codes in opposite orders agree on every one, the first time and again.
TEST(JisDecoder, ARememberedCodeIsItsOwnWhateverTheOrderOfAsking) {
  constexpr int SIDE = JIS_LAST - JIS_FIRST + 1;
  const auto code = [](int i) { return std::pair<uint8_t, uint8_t>(JIS_FIRST + i / SIDE, JIS_FIRST + i % SIDE); };
  JisDecoder forward;
  JisDecoder backward;
  ASSERT_TRUE(forward.usable()) << "the C library has no EUC-JP converter";
  std::vector<std::optional<char32_t>> seen(SIDE * SIDE);
  for (int i = 0; i < SIDE * SIDE; ++i) seen[i] = forward.decode(code(i).first, code(i).second);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = SIDE * SIDE - 1; i >= 0; --i) {
      const auto [row, col] = code(i);
      ASSERT_EQ(backward.decode(row, col), seen[i]) << std::hex << int(row) << ' ' << int(col);
      ASSERT_EQ(forward.decode(row, col), seen[i]) << std::hex << int(row) << ' ' << int(col);
    }
  }
}

TEST(Katakana, HalfWidthBytesFollowEachOtherFromFF61) {
  EXPECT_EQ(katakana_to_unicode(0xA1), U'｡');
  EXPECT_EQ(katakana_to_unicode(0xA6), U'ｦ');
  EXPECT_EQ(katakana_to_unicode(0xB1), U'ｱ');
  EXPECT_EQ(katakana_to_unicode(0xDD), U'ﾝ');
  EXPECT_EQ(katakana_to_unicode(0xDF), U'ﾟ');
  for (int b : {0x00, 0x41, 0x7F, 0xA0, 0xE0, 0xFF}) {
    EXPECT_FALSE(katakana_to_unicode(static_cast<uint8_t>(b))) << b;
  }
}

}  // namespace
}  // namespace dxygl
