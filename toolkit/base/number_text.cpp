#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace dxygl {

void append_number(std::string& out, double v, int decimals) {
  char digits[24];
  // Most coordinates are whole steps.
  if (v == std::trunc(v) && std::abs(v) < 1e15) {
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(v)).ptr;
    out.append(digits, end);
    return;
  }
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  int64_t n = std::llround(v * static_cast<double>(scale));
  if (n < 0) {
    out += '-';
    n = -n;
  }
  auto end = std::to_chars(digits, digits + sizeof digits, n / scale).ptr;
  out.append(digits, end);
  int64_t fraction = n % scale;
  if (fraction == 0) return;
  int places = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
  out += '.';
  out.append(static_cast<size_t>(places - (end - digits)), '0');
  out.append(digits, end);
}

std::string number_text(double v, int decimals) {
  std::string out;
  append_number(out, v, decimals);
  return out;
}

}  // namespace dxygl
