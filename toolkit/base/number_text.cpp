#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dxygl {

namespace {

// 2^63: below it, a whole number converts to int64_t exactly.
constexpr double INT64_LIMIT = 9223372036854775808.0;

}  // namespace

char* put_number(char* out, double v, int decimals) {
  char* const limit = out + MAX_NUMBER_CHARS;
  // Most coordinates are whole steps.
  if (v == std::trunc(v) && std::abs(v) < INT64_LIMIT) return std::to_chars(out, limit, static_cast<int64_t>(v)).ptr;
  int64_t scale = 1;
  for (int i = 0; i < decimals && i < MAX_DECIMALS; ++i) scale *= 10;
  const double scaled = v * static_cast<double>(scale);
  // What no count of steps or millimetres reaches (and infinity, and NaN):
  // the shortest text that reads back as v, an exponent and all.
  if (!(std::abs(scaled) < INT64_LIMIT)) return std::to_chars(out, limit, v).ptr;
  int64_t n = std::llround(scaled);
  if (n < 0) {
    *out++ = '-';
    n = -n;
  }
  out = std::to_chars(out, limit, n / scale).ptr;
  int64_t fraction = n % scale;
  if (fraction == 0) return out;
  int places = decimals < MAX_DECIMALS ? decimals : MAX_DECIMALS;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  char digits[MAX_DECIMALS];
  const char* end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
  const auto length = static_cast<size_t>(end - digits);
  *out++ = '.';
  std::memset(out, '0', static_cast<size_t>(places) - length);
  out += static_cast<size_t>(places) - length;
  std::memcpy(out, digits, length);
  return out + length;
}

void append_number(std::string& out, double v, int decimals) {
  char text[MAX_NUMBER_CHARS];
  out.append(text, static_cast<size_t>(put_number(text, v, decimals) - text));
}

std::string number_text(double v, int decimals) {
  std::string out;
  append_number(out, v, decimals);
  return out;
}

bool parse_finite(std::string_view text, double& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace dxygl
