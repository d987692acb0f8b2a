// Short command lines held in two 64-bit words instead of memory, for the
// S record, which sends several lines per character and the same move more
// than once: a line is put together in registers and stored whole, with no
// byte read back from memory on the way.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numeric/int_arith.h"

namespace kmf2pl {

// Up to 8 bytes in a word, the first in the lowest byte; the bytes above
// size are zero.
struct PackedBytes {
  uint64_t bytes = 0;
  size_t size = 0;
};

namespace packed_detail {
// The two digits of 0 to 99, the tens in the low byte.
struct DigitPairs {
  uint16_t of[100];
};
constexpr DigitPairs make_digit_pairs() {
  DigitPairs t{};
  for (unsigned x = 0; x < 100; ++x) t.of[x] = static_cast<uint16_t>(('0' + x / 10) | ('0' + x % 10) << 8);
  return t;
}
inline constexpr DigitPairs PACKED_DIGIT_PAIRS = make_digit_pairs();
}  // namespace packed_detail

// The signed decimal of the low 16 bits of v, as format_number writes it.
inline PackedBytes pack_number(int32_t v) {
  const int32_t n = low16(v);
  const uint32_t m = n < 0 ? static_cast<uint32_t>(-n) : static_cast<uint32_t>(n);  // at most 32768
  // Five digits, leading zeros included, the first in the lowest byte: the
  // first alone, then two pairs.
  const uint32_t high = m / 100;  // at most 327
  uint64_t digits = uint64_t{'0' + high / 100} | uint64_t{packed_detail::PACKED_DIGIT_PAIRS.of[high % 100]} << 8 |
                    uint64_t{packed_detail::PACKED_DIGIT_PAIRS.of[m % 100]} << 24;
  const size_t size = m >= 10000 ? 5 : m >= 1000 ? 4 : m >= 100 ? 3 : m >= 10 ? 2 : 1;
  // The leading zeros are the low bytes: shifted out.
  digits >>= 8 * (5 - size);
  if (n < 0) return {digits << 8 | '-', size + 1};
  return {digits, size};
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

// A line of up to 16 bytes.
struct PackedLine {
  uint64_t lo = 0;
  uint64_t hi = 0;
  size_t size = 0;

  PackedLine() = default;
  explicit PackedLine(PackedBytes b) : lo(b.bytes), size(b.size) {}

  // The first size bytes of s, 16 at most.
  static PackedLine from_text(const char* s, size_t size) {
    PackedLine r;
    for (size_t i = 0; i < size; ++i) {
      const uint64_t b = static_cast<uint8_t>(s[i]);
      if (i < 8) {
        r.lo |= b << (8 * i);
      } else {
        r.hi |= b << (8 * (i - 8));
      }
    }
    r.size = size;
    return r;
  }

  // a (1 to 8 bytes) followed by b, 16 bytes at most in all.
  static PackedLine join(PackedBytes a, const PackedLine& b) {
    const unsigned shift = static_cast<unsigned>(8 * a.size);  // 8 to 64
    PackedLine r;
    // Shifts of 64 (a of 8 bytes) taken in two steps, each below 64; then
    // b has at most 8 bytes, all in b.lo.
    r.lo = a.bytes | ((b.lo << (shift - 1)) << 1);
    r.hi = (b.lo >> (64 - shift)) | ((b.hi << (shift - 1)) << 1);
    r.size = a.size + b.size;
    return r;
  }
  // For a line of up to 8 bytes: stores 8 bytes at p, of which the first
  // size are the line; returns the end of the line.
  char* store_short(char* p) const {
    store_word(p, lo);
    return p + size;
  }

  // Stores all 16 bytes at p, of which the first size are the line;
  // returns the end of the line.
  char* store(char* p) const {
    store_word(p, lo);
    store_word(p + 8, hi);
    return p + size;
  }

 private:
  static void store_word(char* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &w, sizeof w);
    } else {
      for (size_t i = 0; i < sizeof w; ++i) p[i] = static_cast<char>(w >> (8 * i));
    }
  }
};

inline constexpr PackedBytes PACKED_CRLF = pack_text("\r\n", 2);

}  // namespace kmf2pl
