#include "numeric/decimal.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numeric/chars.h"

namespace kmf2pl {

namespace {

// The end of the decimal number that starts at start: digits, a point and
// more digits, and an exponent when at least one digit follows it; start
// itself when there is no digit.
size_t number_end(std::string_view text, size_t start) {
  size_t i = start;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return start;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The value of the number in [first, last), which is out of the double's
// range: infinity for an overflow, 0 for an underflow, which the decimal
// order of magnitude tells apart.
double out_of_range_value(const char* first, const char* last) {
  int64_t order = 0;
  bool seen_digit = false;
  bool after_point = false;
  const char* p = first;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      after_point = true;
    } else if (*p != '0' || seen_digit) {
      if (!seen_digit && after_point) break;  // leading zeros after the point are counted
      seen_digit = true;
      if (!after_point) ++order;
    } else if (after_point) {
      --order;
    }
  }
  while (p != last && *p != 'e' && *p != 'E') ++p;
  if (p != last) {
    ++p;
    const bool negative_exponent = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int64_t exponent = 0;
    for (; p != last && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
    order += negative_exponent ? -exponent : exponent;
  }
  return order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Where the number's digits start: after white space and one sign.
size_t number_start(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

size_t decimal_length(std::string_view text) {
  bool negative;
  const size_t start = number_start(text, negative);
  const size_t end = number_end(text, start);
  return end == start ? 0 : end;
}

double parse_decimal(std::string_view text) {
  bool negative;
  const size_t i = number_start(text, negative);
  const size_t end = number_end(text, i);
  if (end == i) return 0.0;
  double value = 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + end;
  // from_chars leaves the value alone when it is out of range.
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) value = out_of_range_value(first, last);
  return negative ? -value : value;
}

}  // namespace kmf2pl
