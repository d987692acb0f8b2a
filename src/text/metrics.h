// Character metrics: estimated advance widths and the arithmetic that turns
// them into plotter steps.
#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace kmf2pl {

// Plotter steps per point.  Held in single precision: the advances are
// computed with the float nearest to 14.1, not the double.
inline constexpr float STEPS_PER_POINT = 14.1f;

// Advance width of one single-byte character in points: size times the
// factor of its class (0.6 for every character of the fixed-pitch font '4'),
// formed in extended precision, as a double.
double char_width(char font_code, int32_t size, char c);

// Truncation toward zero to 32 bits.  A value beyond the 32-bit range (a
// spacing field such as 1e99) is held at the nearest end instead of being
// left undefined.
int32_t trunc_to_int32(Extended v);

// The coordinate cur moved by a steps: the sum truncated, not a alone, so
// that fractions of a step carry from one character to the next.
inline int32_t advance_point(int32_t cur, Extended a) { return trunc_to_int32(a + Extended::from_int(cur)); }

}  // namespace kmf2pl
