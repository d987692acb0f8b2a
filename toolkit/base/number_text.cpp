#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dxygl {

char* put_number(char* out, double v, int decimals) {
  char* const limit = out + MAX_NUMBER_CHARS;
  // Most coordinates are whole steps.
  if (v == std::trunc(v) && std::abs(v) < 1e15) return std::to_chars(out, limit, static_cast<int64_t>(v)).ptr;
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  int64_t n = std::llround(v * static_cast<double>(scale));
  if (n < 0) {
    *out++ = '-';
    n = -n;
  }
  out = std::to_chars(out, limit, n / scale).ptr;
  int64_t fraction = n % scale;
  if (fraction == 0) return out;
  int places = decimals;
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

}  // namespace dxygl
