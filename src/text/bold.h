// Bold text, which the S and K records both write: each strike is repeated
// twice more, shifted along the writing direction.
#pragma once

#include <cstdint>

#include "commands/number.h"
#include "commands/packed_line.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

// Styles '1' and '3' are bold.
constexpr bool is_bold(char font_style) { return font_style == '1' || font_style == '3'; }

// The line that shifts bold strike k (1 or 2) along the writing direction,
// CR LF included: "R" hatch_pitch*k ",0", or "R0," hatch_pitch*k when
// writing along +y.
inline PackedLine strike_shift_line(bool along_x, int32_t hatch_pitch, int32_t k) {
  const PackedBytes shift = pack_number(wrap_mul(hatch_pitch, k));
  if (along_x) return PackedLine::join(pack_byte('R') + shift, PackedLine(pack_text(",0\r\n", 4)));
  return PackedLine::join(pack_text("R0,", 3), PackedLine(shift + PACKED_CRLF));
}

}  // namespace kmf2pl
