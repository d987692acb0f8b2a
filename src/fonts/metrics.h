// Character metrics: estimated advance widths and the arithmetic that turns
// them into plotter steps.
#pragma once

#include <cstdint>
#include <limits>

#include "numeric/extended.h"

namespace kmf2pl {

// Plotter steps per point.  Held in single precision: the advances are
// computed with the float nearest to 14.1, not the double.
inline constexpr float STEPS_PER_POINT = 14.1f;

// The width factors a character can have: 0.36, 0.46, 0.52, 0.56, 0.58,
// and 0.6 for every character of the fixed-pitch font '4'.  A character's
// width class is the index of its factor.
inline constexpr int WIDTH_CLASS_COUNT = 6;

// The width class of every byte value in one font.
struct WidthClasses {
  uint8_t of[256];
  constexpr int operator[](char c) const { return of[static_cast<uint8_t>(c)]; }
};
const WidthClasses& width_classes(char font_code);

// The factor of a width class.
double width_factor(int width_class);

// Advance width of one single-byte character in points: size times the
// factor of its class (0.6 for every character of the fixed-pitch font '4'),
// formed in extended precision, as a double.
double char_width(char font_code, int32_t size, char c);

// Truncation toward zero to 32 bits.  A value beyond the 32-bit range (a
// spacing field such as 1e99) is held at the nearest end instead of being
// left undefined.
int32_t trunc_to_int32(Extended v);

// The coordinate cur moved by a steps: the sum truncated, not a alone, so
// that fractions of a step carry from one character to the next.
inline int32_t advance_point(int32_t cur, Extended a) { return trunc_to_int32(a + Extended::from_int(cur)); }

// An advance a made ready for many sums: add_to(cur) is advance_point(cur, a)
// for every cur.  When 1 <= |a| < 2^31 it works in integers alone.
//
// Why that is exact.  Take a > 0 (a negative a gives the negated result for
// -cur: rounding to nearest even and truncation toward zero are both
// symmetric), a = M * 2^(E - 63) with 0 <= E <= 30, and split it into its
// whole part W and its fraction f = R / 2^F, F = 63 - E.  The exact sum
// x = a + cur is m + f with the integer m = W + cur, |m| < 2^32.  Rounding x
// to 64 significant bits is monotone and keeps integers of this size, so the
// rounded sum stays between the integers either side of x, and its
// truncation differs from trunc(x) only when it reaches the integer on the
// far side from zero.  In the binade [2^k, 2^(k+1)) of |x| the
// representable values are 2^(k - 63) apart; that integer is on their grid
// with an even significand (k <= 31), so a tie goes to it too.  It is
// reached when its distance from x is at most half the spacing, 2^(k - 64),
// which is h = 2^(k - E - 1) units of 2^-F (and below one unit, so never,
// when k <= E).
// - m >= 0: x = m + f, |x| in the binade of m, trunc(x) = m; the result is
//   m + 1 when 2^F - R <= h.
// - m < 0: |x| = n + (1 - f) with n = -m - 1, trunc(x) = m + 1 (m when
//   R = 0); the result is m when R <= h, h taken in the binade of n.
// For n >= 1 in the binade k, h >= d (d >= 1) holds exactly when
// k - E - 1 >= ceil(log2 d), that is when n >= 2^(E + 1 + ceil(log2 d)):
// the two rules become comparisons of m with bounds worked out once.  When
// R = 0 both rules leave x = m as it is.
class PreparedAdvance {
 public:
  PreparedAdvance() = default;  // a = 0
  explicit PreparedAdvance(Extended a);

  int32_t add_to(int32_t cur) const {
    if (!integer_path_) return advance_point(cur, a_);
    const int64_t c = negative_ ? -int64_t{cur} : int64_t{cur};
    const int64_t m = whole_ + c;
    int64_t r;
    if (m >= 0) {
      r = m + (static_cast<uint64_t>(m) >= up_from_ ? 1 : 0);
    } else {
      r = m + (static_cast<uint64_t>(-m - 1) >= down_from_ ? 0 : 1);
    }
    if (negative_) r = -r;
    // At most 2^32 in magnitude: held at the ends as trunc_to_int32 does.
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
  }

  // Whether add_to works in integers alone (for tests).
  bool integer_path() const { return integer_path_; }

 private:
  Extended a_;
  bool integer_path_ = false;
  bool negative_ = false;
  int64_t whole_ = 0;       // W
  uint64_t up_from_ = 0;    // 2^(E + 1 + ceil(log2(2^F - R))), or more
  uint64_t down_from_ = 0;  // 2^(E + 1 + ceil(log2 R)), or more; 0 when R = 0
};

}  // namespace kmf2pl
