// Bold text, which the S and K records both write: each strike is repeated
// twice more, shifted along the writing direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commands/command_buffer.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

// Styles '1' and '3' are bold.
constexpr bool is_bold(char font_style) { return font_style == '1' || font_style == '3'; }

// The shift of bold strike k (1 or 2) along the writing direction:
// "R" hatch_pitch*k ",0", or "R0," hatch_pitch*k when writing along +y,
// written into out (at least 16 bytes) without the CR LF; returns its
// length.
inline size_t format_strike_shift(bool along_x, int32_t hatch_pitch, int32_t k, char* out) {
  const int32_t shift = wrap_mul(hatch_pitch, k);
  size_t n = 0;
  out[n++] = 'R';
  if (along_x) {
    n += format_number(shift, out + n);
    out[n++] = ',';
    out[n++] = '0';
  } else {
    out[n++] = '0';
    out[n++] = ',';
    n += format_number(shift, out + n);
  }
  return n;
}

}  // namespace kmf2pl
