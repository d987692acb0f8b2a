/*
 * Turns the plotter's two-byte JIS codes and single katakana bytes into code points. Katakana is
 * plain arithmetic, while a JIS code goes through an iconv descriptor once and its answer, a
 * failure included, stays in a table indexed by row and column. decode() checks the descriptor and
 * both bytes first, so convert() and the table index rely on values from 0x21 to 0x7E.
 */
#include "fonts/jis.h"

#include <array>
#include <utility>

namespace dxygl {
namespace {

constexpr uint8_t EUC_HIGH_BIT = 0x80;

bool is_jis_byte(uint8_t b) { return b >= JIS_FIRST && b <= JIS_LAST; }

}  // namespace

std::optional<char32_t> katakana_to_unicode(uint8_t b) {
  if (b < KATAKANA_FIRST || b > KATAKANA_LAST) return std::nullopt;
  return HALFWIDTH_KATAKANA_BASE + (b - KATAKANA_FIRST);
}

// Big-endian UTF-32 so that the code point is read back the same way on any
// host.
JisDecoder::JisDecoder() : cd_(iconv_open("UTF-32BE", "EUC-JP")), decoded_(CODES, UNKNOWN) {}

JisDecoder::~JisDecoder() {
  if (usable()) iconv_close(cd_);
}

// The source is left with INVALID, so its destructor closes nothing and its decode() returns none
// before it would index the emptied table.
JisDecoder::JisDecoder(JisDecoder&& other) noexcept
    : cd_(std::exchange(other.cd_, INVALID)), decoded_(std::move(other.decoded_)) {}

// Swapping hands the old descriptor to other, whose destructor closes it.
JisDecoder& JisDecoder::operator=(JisDecoder&& other) noexcept {
  std::swap(cd_, other.cd_);
  std::swap(decoded_, other.decoded_);
  return *this;
}

std::optional<char32_t> JisDecoder::decode(uint8_t row, uint8_t col) {
  if (!usable() || !is_jis_byte(row) || !is_jis_byte(col)) return std::nullopt;
  // Row 0x34, column 0x41 gives 19 * 94 + 32 = 1818.
  char32_t& known = decoded_[static_cast<size_t>(row - JIS_FIRST) * (JIS_LAST - JIS_FIRST + 1) + (col - JIS_FIRST)];
  if (known == UNKNOWN) known = convert(row, col).value_or(NONE);
  if (known == NONE) return std::nullopt;
  return known;
}

std::optional<char32_t> JisDecoder::convert(uint8_t row, uint8_t col) {
  std::array<char, 2> in{static_cast<char>(row | EUC_HIGH_BIT), static_cast<char>(col | EUC_HIGH_BIT)};
  std::array<unsigned char, 8> out{};
  char* in_at = in.data();
  size_t in_left = in.size();
  char* out_at = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size();
  const size_t done = iconv(cd_, &in_at, &in_left, &out_at, &out_left);
  // Back to the initial state, whatever the failure left behind.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // One whole character in, exactly one code point out.
  if (done == static_cast<size_t>(-1) || in_left != 0 || out.size() - out_left != 4) return std::nullopt;
  return static_cast<char32_t>(out[0]) << 24 | static_cast<char32_t>(out[1]) << 16 |
         static_cast<char32_t>(out[2]) << 8 | static_cast<char32_t>(out[3]);
}

}  // namespace dxygl
