// Font sizes: the plotter character size of a font and its size command,
// which the F and K records send.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numeric/extended.h"

namespace kmf2pl {

// Millimetres per point in the size command.
inline constexpr double POINT_MM = 0.3528;

// The plotter character size for a font size in points: size times the
// factor of font and style, formed in extended precision, as a double.
double font_char_size(char font_code, char font_style, int32_t size);

// The size command: "S", the integer part of t, ".", the hundredths of t as
// two digits, written into out (at least SIZE_COMMAND_CHARS bytes), without
// the CR LF; returns its length.
inline constexpr size_t SIZE_COMMAND_CHARS = 16;
size_t format_size_command(Extended t, char* out);
// The size command for font code, style and size at point_mm millimetres
// per point: t = font_char_size(...) * point_mm.
size_t format_font_size_command(char font_code, char font_style, int32_t size, double point_mm, char* out);

}  // namespace kmf2pl
