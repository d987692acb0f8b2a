// Estimated advance widths of single-byte characters.
#include "fonts/metrics.h"

#include <bit>
#include <limits>
#include <string_view>

namespace kmf2pl {
namespace {

constexpr double WIDTH_FACTORS[WIDTH_CLASS_COUNT] = {0.36, 0.46, 0.52, 0.56, 0.58, 0.6};
constexpr uint8_t DEFAULT_CLASS = 3;       // 0.56
constexpr uint8_t FIXED_PITCH_CLASS = 5;  // 0.6
constexpr char FIXED_PITCH_FONT = '4';

struct CharClass {
  std::string_view members;
  uint8_t width_class;
};

// Tested in order; no byte belongs to two classes.  A byte in none of them
// (control characters, bytes of 0x80 and above included) has the default
// factor.
constexpr CharClass CHAR_CLASSES[] = {
    {"|", 0},
    {"!',.:;`", 0},
    {"filrt()[]^{}", 1},
    {"/~?", 1},
    {"abcdeghjknopqsuvwxyz$*\" ", 1},
    {"mJ", 2},
    {"ABCDEFGHKLMNOPQRSTUVWXYZ023456789#<>+-=", 4},
    {"%&", 4},
};

// The lists above, looked up once for every byte value at compile time.
constexpr WidthClasses proportional_classes() {
  WidthClasses t{};
  for (int b = 0; b < 256; ++b) {
    uint8_t cls = DEFAULT_CLASS;
    for (const CharClass& c : CHAR_CLASSES) {
      for (const char m : c.members) {
        if (static_cast<uint8_t>(m) == b) cls = c.width_class;
      }
    }
    t.of[b] = cls;
  }
  return t;
}

constexpr WidthClasses fixed_pitch_classes() {
  WidthClasses t{};
  for (uint8_t& cls : t.of) cls = FIXED_PITCH_CLASS;
  return t;
}

constexpr WidthClasses PROPORTIONAL = proportional_classes();
constexpr WidthClasses FIXED_PITCH = fixed_pitch_classes();

static_assert(PROPORTIONAL['|'] == 0 && PROPORTIONAL['.'] == 0 && PROPORTIONAL[' '] == 1 &&
              PROPORTIONAL['"'] == 1 && PROPORTIONAL['m'] == 2 && PROPORTIONAL['1'] == DEFAULT_CLASS &&
              PROPORTIONAL['A'] == 4 && PROPORTIONAL['&'] == 4 && PROPORTIONAL['\0'] == DEFAULT_CLASS &&
              PROPORTIONAL['\x80'] == DEFAULT_CLASS);

constexpr int64_t X87_BIAS = 16383;
// The integer path takes advances of magnitude 2^0 to below 2^31.
constexpr int64_t MAX_INTEGER_PATH_EXPONENT = 30;

}  // namespace

const WidthClasses& width_classes(char font_code) {
  return font_code == FIXED_PITCH_FONT ? FIXED_PITCH : PROPORTIONAL;
}

double width_factor(int width_class) { return WIDTH_FACTORS[width_class]; }

double char_width(char font_code, int32_t size, char c) {
  return (Extended::from_int(size) * Extended::from_double(width_factor(width_classes(font_code)[c]))).to_double();
}

int32_t trunc_to_int32(Extended v) {
  const int64_t whole = v.trunc();
  if (whole > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (whole < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

PreparedAdvance::PreparedAdvance(Extended a) : a_(a) {
  if (a.is_nan() || a.is_inf() || a.is_zero()) return;
  const Extended::Bits bits = a.to_x87_bits();
  const int64_t exponent = int64_t{bits.sign_exponent & 0x7FFF} - X87_BIAS;
  if (exponent < 0 || exponent > MAX_INTEGER_PATH_EXPONENT || (bits.significand >> 63) == 0) return;
  const int fraction_bits = 63 - static_cast<int>(exponent);
  const uint64_t unit = uint64_t{1} << fraction_bits;
  integer_path_ = true;
  negative_ = (bits.sign_exponent & 0x8000) != 0;
  whole_ = static_cast<int64_t>(bits.significand >> fraction_bits);
  const uint64_t fraction = bits.significand & (unit - 1);
  // 2^(E + 1 + ceil(log2 d)) for d >= 1, held at 2^63 (beyond every |m|).
  const auto bound = [exponent](uint64_t d) {
    const int ceil_log2 = d == 1 ? 0 : 64 - std::countl_zero(d - 1);
    const int64_t e = exponent + 1 + ceil_log2;
    return e >= 63 ? uint64_t{1} << 63 : uint64_t{1} << e;
  };
  up_from_ = bound(unit - fraction);
  down_from_ = fraction == 0 ? 0 : bound(fraction);
}

}  // namespace kmf2pl
