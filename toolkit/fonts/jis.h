// Character codes of the plotter's Japanese text to Unicode: JIS X 0208 (the
// two bytes of a character between ESC K and ESC H, row and column) and the
// single-byte half-width katakana.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace dxygl {

// The bytes of a JIS X 0208 row or column.
inline constexpr uint8_t JIS_FIRST = 0x21;
inline constexpr uint8_t JIS_LAST = 0x7E;

// The single-byte half-width katakana, from the ideographic full stop to the
// semi-voiced sound mark; they follow each other in Unicode from U+FF61.
inline constexpr uint8_t KATAKANA_FIRST = 0xA1;
inline constexpr uint8_t KATAKANA_LAST = 0xDF;
inline constexpr char32_t HALFWIDTH_KATAKANA_BASE = 0xFF61;

// The code point of a half-width katakana byte, none for any other byte.
std::optional<char32_t> katakana_to_unicode(uint8_t b);

// JIS X 0208 to Unicode through the C library's EUC-JP converter: EUC-JP
// carries a JIS character as its two bytes with the high bit set, so the
// library's own table decides which codes are characters.  Not thread-safe:
// one converter per thread.
class JisDecoder {
 public:
  JisDecoder();
  ~JisDecoder();
  JisDecoder(JisDecoder&& other) noexcept;
  JisDecoder& operator=(JisDecoder&& other) noexcept;
  JisDecoder(const JisDecoder&) = delete;
  JisDecoder& operator=(const JisDecoder&) = delete;

  // False when the C library has no EUC-JP converter; every code then
  // decodes to none.
  bool usable() const { return cd_ != INVALID; }

  // The code point of the character at row, column; none for a byte outside
  // 0x21 to 0x7E or a code that JIS X 0208 leaves unassigned.  Each code is
  // converted once and then remembered.
  std::optional<char32_t> decode(uint8_t row, uint8_t col);

 private:
  static inline const iconv_t INVALID = reinterpret_cast<iconv_t>(-1);
  static constexpr size_t CODES = (JIS_LAST - JIS_FIRST + 1) * (JIS_LAST - JIS_FIRST + 1);
  // What decoded_ holds for a code not yet converted, and for one that is
  // no character (no code point is either).
  static constexpr char32_t UNKNOWN = 0xFFFFFFFF;
  static constexpr char32_t NONE = 0xFFFFFFFE;
  std::optional<char32_t> convert(uint8_t row, uint8_t col);

  iconv_t cd_ = INVALID;
  std::vector<char32_t> decoded_;  // by row and column
};

}  // namespace dxygl
