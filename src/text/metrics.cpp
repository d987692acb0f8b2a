// Estimated advance widths of single-byte characters.
#include "text/metrics.h"

#include <limits>
#include <string_view>

namespace kmf2pl {
namespace {

struct CharClass {
  std::string_view members;
  double factor;
};

// Tested in order; no byte belongs to two classes.  A byte in none of them
// (control characters, bytes of 0x80 and above included) has DEFAULT_FACTOR.
constexpr CharClass CHAR_CLASSES[] = {
    {"|", 0.36},
    {"!',.:;`", 0.36},
    {"filrt()[]^{}", 0.46},
    {"/~?", 0.46},
    {"abcdeghjknopqsuvwxyz$*\" ", 0.46},
    {"mJ", 0.52},
    {"ABCDEFGHKLMNOPQRSTUVWXYZ023456789#<>+-=", 0.58},
    {"%&", 0.58},
};
constexpr double DEFAULT_FACTOR = 0.56;
constexpr char FIXED_PITCH_FONT = '4';
constexpr double FIXED_PITCH_FACTOR = 0.6;

}  // namespace

double char_width(char font_code, int32_t size, char c) {
  double factor = DEFAULT_FACTOR;
  // string_view::find compares whole bytes and never matches a NUL, which
  // the class literals do not hold.
  for (const CharClass& cls : CHAR_CLASSES) {
    if (cls.members.find(c) != std::string_view::npos) factor = cls.factor;
  }
  if (font_code == FIXED_PITCH_FONT) factor = FIXED_PITCH_FACTOR;
  return (Extended::from_int(size) * Extended::from_double(factor)).to_double();
}

int32_t trunc_to_int32(Extended v) {
  const int64_t whole = v.trunc();
  if (whole > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (whole < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

}  // namespace kmf2pl
