// Font selection: the factor table, the size command and the bold strikes
// that the text records share.
#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace kmf2pl {

struct Conversion;

// Millimetres per point in the size command.
inline constexpr double POINT_MM = 0.3528;

// The plotter character size for a font size in points: size times the
// factor of font and style, formed in extended precision, as a double.
double font_char_size(char font_code, char font_style, int32_t size);

// "S", the integer part of t, ".", the hundredths of t as two digits.
void send_size_command(Conversion& cx, Extended t);

// Styles '1' and '3' are bold: each strike is repeated twice more, shifted.
constexpr bool is_bold(char font_style) { return font_style == '1' || font_style == '3'; }

// The shift of bold strike k (1 or 2) along the writing direction:
// "R" hatch_pitch*k ",0", or "R0," hatch_pitch*k when writing along +y.
void send_strike_shift(Conversion& cx, int32_t k);

}  // namespace kmf2pl
