// Short command lines held in two 64-bit words instead of memory, for the
// records that send the same line or piece of a line many times (the S
// record's moves, a fill's repeated coordinates): a line is put together in
// registers and stored whole, with no byte read back from memory on the way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commands/number.h"

namespace kmf2pl {

// A line of up to 16 bytes.
struct PackedLine {
  uint64_t lo = 0;
  uint64_t hi = 0;
  size_t size = 0;

  PackedLine() = default;
  explicit PackedLine(PackedBytes b) : lo(b.bytes), size(b.size) {}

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
};

inline constexpr PackedBytes PACKED_CRLF = pack_text("\r\n", 2);

}  // namespace kmf2pl
