#include "numeric/decimal.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numeric/chars.h"

namespace kmf2pl {

namespace {

// Where the decimal number at the start of text lies: white space, a sign,
// digits with an optional point, an exponent that counts only when a digit
// follows it.
struct DecimalSpan {
  bool found = false;  // at least one digit
  bool negative = false;
  size_t start = 0;  // the first digit or point, after the sign
  size_t end = 0;
};

DecimalSpan scan_decimal(std::string_view text) {
  DecimalSpan span;
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    span.negative = text[i] == '-';
    ++i;
  }
  span.start = i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return span;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  span.found = true;
  span.end = i;
  return span;
}

}  // namespace

size_t decimal_length(std::string_view text) {
  const DecimalSpan span = scan_decimal(text);
  return span.found ? span.end : 0;
}

double parse_decimal(std::string_view text) {
  const DecimalSpan span = scan_decimal(text);
  if (!span.found) return 0.0;
  const bool negative = span.negative;
  double value = 0.0;
  const char* first = text.data() + span.start;
  const char* last = text.data() + span.end;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here; the decimal order of magnitude
    // tells an overflow from an underflow.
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
    value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  (void)ptr;
  return negative ? -value : value;
}

}  // namespace kmf2pl
