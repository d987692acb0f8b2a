#include "program/options.h"

#include <cstdint>
#include <limits>

#include "numeric/chars.h"
#include "numeric/decimal.h"
#include "numeric/extended.h"
#include "numeric/int_arith.h"

namespace kmf2pl {
namespace {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// -Cnnnnnnnn: one digit per colour from colour 0.  Reading stops at the
// eighth digit or at the first character that is not a digit; the entries
// not reached keep their holders.
void apply_pen_table(Settings& settings, std::string_view digits) {
  for (size_t i = 0; i < digits.size() && i < settings.pen_table.size(); ++i) {
    if (!is_digit(digits[i])) break;
    settings.pen_table[i] = static_cast<int16_t>(digits[i] - '0');
  }
}

// -Xnnnn and -Ynnnn, in 0.1 mm: a "-" anywhere makes the number negative;
// other characters that are not digits are skipped.  The offsets are 32-bit,
// so a tenfold beyond the 16-bit range still takes effect in full; a number
// too large for 32 bits leaves the offset as it was.
void apply_offset(int32_t& offset, std::string_view text) {
  bool negative = false;
  int64_t n = 0;
  for (char c : text) {
    if (c == '-') {
      negative = true;
    } else if (is_digit(c)) {
      n = n * 10 + (c - '0');
      if (n > std::numeric_limits<int32_t>::max()) return;
    }
  }
  int64_t change = (negative ? -n : n) * 10;
  if (change < std::numeric_limits<int32_t>::min() || change > std::numeric_limits<int32_t>::max()) return;
  offset = wrap_add(offset, static_cast<int32_t>(change));
}

}  // namespace

int16_t pitch_for_pen_width(double width_mm) {
  // mm per plotter step, and the share of the pen width between strokes.
  const Extended step = Extended::from_double(0.025);
  const Extended overlap = Extended::from_double(0.85);
  const int64_t pitch = (Extended::from_double(width_mm) / step * overlap).trunc();
  // Stored in 16 bits as the number rule keeps every value; beyond the
  // 32-bit range the value is held at its end first.
  const int64_t held = pitch < INT32_MIN ? INT32_MIN : pitch > INT32_MAX ? INT32_MAX : pitch;
  return low16(static_cast<int32_t>(held));
}

void apply_option(Settings& settings, std::string_view option) {
  option = option.substr(0, OPTION_CHARS);
  if (option.size() < 2) return;
  // The first character, normally "-", is not examined.
  const std::string_view value = option.substr(2);
  switch (upper(option[1])) {
    case 'C':
      apply_pen_table(settings, value);
      break;
    case 'W':
      settings.hatch_pitch = pitch_for_pen_width(parse_decimal(value));
      break;
    case 'N':
      if (!value.empty() && upper(value[0]) == 'F') settings.fill_enabled = false;
      break;
    case 'F':
      if (!value.empty() && upper(value[0]) == 'W') settings.fill_white = true;
      break;
    case 'X':
      apply_offset(settings.x_offset, value);
      break;
    case 'Y':
      apply_offset(settings.y_offset, value);
      break;
    default:
      break;
  }
}

}  // namespace kmf2pl
