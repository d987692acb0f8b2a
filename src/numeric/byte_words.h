// Eight bytes at a time: the word of the bytes at a place and back, the
// first byte the lowest, and the constants that look at every byte of a
// word at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kmf2pl {

inline constexpr uint64_t BYTE_ONES = 0x0101010101010101u;
inline constexpr uint64_t BYTE_HIGHS = 0x8080808080808080u;
inline constexpr uint64_t BYTE_LOW7 = 0x7F7F7F7F7F7F7F7Fu;

// The 8 bytes at p as they lie in memory: the first is the lowest on a
// little-endian host, the only kind that reads this way (the others take
// byte-by-byte paths).
inline uint64_t load_word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Stores the 8 bytes of w at p, the first in the lowest byte, on any host.
inline void store_word(char* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, sizeof w);
  } else {
    for (size_t i = 0; i < sizeof w; ++i) p[i] = static_cast<char>(w >> (8 * i));
  }
}

}  // namespace kmf2pl
