// splitmix64: a small generator of pseudo-random numbers whose sequence is
// the same on every platform, for generated test data and drawings.
#pragma once

#include <cstdint>

namespace dxygl {

// The next number of the sequence that state carries.
inline uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace dxygl
