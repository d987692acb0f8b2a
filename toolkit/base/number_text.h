// Numbers as the toolkit's text outputs write them: no locale, no exponent,
// no trailing zeros.
#pragma once

#include <string>

namespace dxygl {

// Appends v rounded to the given number of decimals, trailing zeros dropped.
void append_number(std::string& out, double v, int decimals);

// v as append_number writes it.
std::string number_text(double v, int decimals);

}  // namespace dxygl
