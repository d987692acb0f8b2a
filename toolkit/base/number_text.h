// Numbers as the toolkit's text outputs write them: no locale, no exponent,
// no trailing zeros.
#pragma once

#include <string>
#include <string_view>

namespace dxygl {

// The most that put_number writes: a sign, 19 digits, a point, and up to
// MAX_DECIMALS decimals.
inline constexpr int MAX_DECIMALS = 6;
inline constexpr int MAX_NUMBER_CHARS = 1 + 19 + 1 + MAX_DECIMALS;

// Writes v rounded to the given number of decimals (at most MAX_DECIMALS),
// trailing zeros dropped, at out; returns the end of what it wrote.  A value
// too large for that (2^63 and more once scaled, or not finite) is written
// in its shortest form, which may have an exponent.
char* put_number(char* out, double v, int decimals);

// Appends v as put_number writes it.
void append_number(std::string& out, double v, int decimals);

// v as put_number writes it.
std::string number_text(double v, int decimals);

// The whole text as a finite number (no locale; "inf" and "nan" are none).
bool parse_finite(std::string_view text, double& value);

}  // namespace dxygl
