// Integer steps that must wrap or truncate, named so that a reader sees it.
#pragma once

#include <cstdint>

namespace kmf2pl {

// The low 16 bits of v taken as a signed number: the form of every number
// sent to the plotter and of every numeric field.
constexpr int16_t low16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// Signed 32-bit arithmetic that wraps instead of overflowing, as the
// coordinate arithmetic of the plot stream does.
constexpr int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Division truncating toward zero (what C++ does for int), with the one
// quotient that overflows, INT32_MIN / -1, wrapped like the rest.
constexpr int32_t trunc_div(int32_t a, int32_t b) {
  if (b == -1) return wrap_sub(0, a);
  return a / b;
}

// Metafile units (0.01 mm) to plotter steps (0.025 mm): v * 4 / 10.
constexpr int32_t to_steps(int32_t v) { return trunc_div(wrap_mul(v, 4), 10); }

}  // namespace kmf2pl
