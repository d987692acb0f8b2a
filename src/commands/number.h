// The number rule: every number sent to the plotter is the low 16 bits of
// its value, taken as signed, in decimal, with no "+" and no leading zeros.
//
// A number is put together in a 64-bit word instead of memory and stored
// whole: a line that repeats a number never reads back the bytes it has
// just written (a read the processor cannot serve from its pending stores,
// and stalls on).  Short pieces of command lines are held the same way.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numeric/byte_words.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

// Up to 8 bytes in a word, the first in the lowest byte; the bytes above
// size are zero.
struct PackedBytes {
  uint64_t bytes = 0;
  size_t size = 0;
};

// The longest number sent: "-32768".
inline constexpr size_t MAX_NUMBER_CHARS = 6;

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

// The four bytes of the table from p on, as a word, the first in the
// lowest byte.
inline uint64_t table_word(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  } else {
    return uint64_t{static_cast<uint8_t>(p[0])} | uint64_t{static_cast<uint8_t>(p[1])} << 8 |
           uint64_t{static_cast<uint8_t>(p[2])} << 16 | uint64_t{static_cast<uint8_t>(p[3])} << 24;
  }
}

// The four digits of m (below 10000), leading zeros included, in a word.
inline uint64_t four_digits_word(uint32_t m) { return table_word(FOUR_DIGITS[m].digits); }

// The five digits of m, 10000 to 32768, in a word, the first in the
// lowest byte.
inline uint64_t five_digits_word(uint32_t m) {
  const uint32_t first = m / 10000;
  return ('0' + first) | four_digits_word(m - first * 10000) << 8;
}
}  // namespace detail

// The decimal of m, at most 32768, with no leading zeros: the number rule
// for a value known to lie in 0 to 32767 (no sign, no wrap), and the
// magnitude of every other.
inline PackedBytes pack_magnitude(uint32_t m) {
  if (m >= 10000) return {detail::five_digits_word(m), 5};
  const size_t size = detail::DIGIT_COUNT[m];
  // The leading zeros are the low bytes: shifted out.
  return {detail::four_digits_word(m) >> (8 * (4 - size)), size};
}

// The number rule for any value: the signed decimal of its low 16 bits.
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

constexpr PackedBytes pack_byte(char c) { return {static_cast<uint8_t>(c), 1}; }

// Stores all 8 bytes of b at p, of which the first b.size count; returns
// the end of those.  The bytes past them are overwritten: the caller keeps
// room for them.
inline char* store_packed(char* p, PackedBytes b) {
  store_word(p, b.bytes);
  return p + b.size;
}

// The digits of m (at most 32768), as pack_magnitude has them, stored as
// one 8-byte word at p; returns the end of the digits.  Below 10000 the
// word is the four bytes of the table from m's first digit on: the bytes
// past the digits are the next entry's, which the caller's room takes,
// and no shift is needed.
[[gnu::always_inline]] inline char* store_magnitude(char* p, uint32_t m) {
  if (m >= 10000) {
    store_word(p, detail::five_digits_word(m));
    return p + 5;
  }
  const size_t size = detail::DIGIT_COUNT[m];
  store_word(p, detail::table_word(detail::FOUR_DIGITS[m].digits + (4 - size)));
  return p + size;
}

// The number rule's digits of v, as pack_number has them, stored at p (9
// bytes written at most); returns the end of the digits.
[[gnu::always_inline]] inline char* store_number(char* p, int32_t v) {
  const int32_t n = low16(v);
  if (n < 0) {
    *p = '-';
    return store_magnitude(p + 1, static_cast<uint32_t>(-n));
  }
  return store_magnitude(p, static_cast<uint32_t>(n));
}

// The number rule's digits of v written at out, which must have 8 bytes of
// room (the word is stored whole); returns their count.
inline size_t format_number(int32_t v, char* out) {
  return static_cast<size_t>(store_packed(out, pack_number(v)) - out);
}

}  // namespace kmf2pl
