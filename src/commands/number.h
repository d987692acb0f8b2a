// Numbers and short pieces of command lines held in a 64-bit word instead
// of memory: put together in registers and stored whole, so a line that
// repeats a number never reads back the bytes it has just written (a read
// the processor cannot serve from its pending stores, and stalls on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/byte_words.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

// Up to 8 bytes in a word, the first in the lowest byte; the bytes above
// size are zero.
struct PackedBytes {
  uint64_t bytes = 0;
  size_t size = 0;
};

namespace detail {
// The four decimal digits of every number below 10000, leading zeros
// included, back to back.
struct FourDigits {
  char digits[4];
};
inline constexpr auto FOUR_DIGITS = [] {
  std::array<FourDigits, 10000> table{};
  for (int i = 0; i < 10000; ++i) {
    table[static_cast<size_t>(i)] = {{static_cast<char>('0' + i / 1000), static_cast<char>('0' + i / 100 % 10),
                                      static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10)}};
  }
  return table;
}();

// The count of digits of every number below 10000: one lookup instead of
// three comparisons.
inline constexpr auto DIGIT_COUNT = [] {
  std::array<uint8_t, 10000> table{};
  for (int i = 0; i < 10000; ++i) table[static_cast<size_t>(i)] = i >= 1000 ? 4 : i >= 100 ? 3 : i >= 10 ? 2 : 1;
  return table;
}();

// The four digits of m (below 10000) in a word, the first in the lowest
// byte.
inline uint64_t four_digits_word(uint32_t m) {
  const char* d = FOUR_DIGITS[m].digits;
  return uint64_t{static_cast<uint8_t>(d[0])} | uint64_t{static_cast<uint8_t>(d[1])} << 8 |
         uint64_t{static_cast<uint8_t>(d[2])} << 16 | uint64_t{static_cast<uint8_t>(d[3])} << 24;
}
}  // namespace detail

// The decimal of m, at most 32768, as format_magnitude writes it.
inline PackedBytes pack_magnitude(uint32_t m) {
  uint64_t digits;
  size_t size;
  if (m >= 10000) {
    const uint32_t first = m / 10000;
    digits = ('0' + first) | detail::four_digits_word(m - first * 10000) << 8;
    size = 5;
  } else {
    size = detail::DIGIT_COUNT[m];
    // The leading zeros are the low bytes: shifted out.
    digits = detail::four_digits_word(m) >> (8 * (4 - size));
  }
  return {digits, size};
}

// The signed decimal of the low 16 bits of v, as format_number writes it.
inline PackedBytes pack_number(int32_t v) {
  const int32_t n = low16(v);
  if (n < 0) {
    const PackedBytes magnitude = pack_magnitude(static_cast<uint32_t>(-n));
    return {magnitude.bytes << 8 | '-', magnitude.size + 1};
  }
  return pack_magnitude(static_cast<uint32_t>(n));
}

// a followed by b, 8 bytes at most in all.
constexpr PackedBytes operator+(PackedBytes a, PackedBytes b) {
  // A shift of 64 (a of 8 bytes, b empty) taken in two steps.
  return {a.bytes | ((b.bytes << (8 * a.size) / 2) << (8 * a.size) / 2), a.size + b.size};
}

constexpr PackedBytes pack_text(const char* s, size_t size) {
  PackedBytes p;
  for (size_t i = 0; i < size; ++i) p.bytes |= uint64_t{static_cast<uint8_t>(s[i])} << (8 * i);
  p.size = size;
  return p;
}

// Stores all 8 bytes of b at p, of which the first b.size count; returns
// the end of those.
inline char* store_packed(char* p, PackedBytes b) {
  store_word(p, b.bytes);
  return p + b.size;
}

}  // namespace kmf2pl
