// Decimal text to double, as the C library's strtod reads a decimal number
// (leading white space, sign, digits, point, exponent), but correctly rounded
// on every host and with no locale, hexadecimal, infinity or NaN forms.
#pragma once

#include <cstddef>
#include <string_view>

namespace kmf2pl {

// Reads the longest decimal number at the start of text (after white space).
// No number gives 0.  Out-of-range magnitudes give infinity or zero.
double parse_decimal(std::string_view text);

// How many characters of text parse_decimal reads: white space, the number
// and its exponent; 0 when text begins with no number.
size_t decimal_length(std::string_view text);

}  // namespace kmf2pl
