// Software extended precision: a 64-bit significand with round to nearest
// even, the arithmetic of an x87 unit set to extended precision.  Built from
// integer operations only, so every host gives the same bits.
#pragma once

#include <cstdint>

namespace kmf2pl {

class Extended {
 public:
  constexpr Extended() = default;  // +0

  static Extended from_int(int64_t v);   // exact
  static Extended from_double(double v);  // exact
  static Extended from_float(float v);    // exact

  // Nearest double, ties to even; overflows to infinity, underflows through
  // the subnormals to zero.
  double to_double() const;

  // Truncation toward zero.  NaN gives 0; values beyond the int64 range
  // saturate at its ends.
  int64_t trunc() const;

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  Extended operator-() const;

  // IEEE comparisons: any comparison with a NaN is false (but != is true).
  friend bool operator==(Extended a, Extended b);
  friend bool operator!=(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator<=(Extended a, Extended b);
  friend bool operator>(Extended a, Extended b);
  friend bool operator>=(Extended a, Extended b);

  bool is_nan() const { return kind_ == Kind::nan; }
  bool is_inf() const { return kind_ == Kind::inf; }
  bool is_zero() const { return kind_ == Kind::zero; }
  bool negative() const { return negative_; }

  // The x87 80-bit encoding (sign and 15-bit biased exponent in the high
  // 16 bits, explicit-integer-bit significand in the low 64), for tests
  // that pin results to known hardware values.
  struct Bits {
    uint16_t sign_exponent;
    uint64_t significand;
  };
  Bits to_x87_bits() const;
  static Extended from_x87_bits(Bits bits);

 private:
  enum class Kind : uint8_t { zero, finite, inf, nan };

  // The exponent range of the x87 format: finite values below 2^min_exponent
  // are denormal (fewer than 64 significant bits), and results at or above
  // 2^(max_exponent + 1) overflow to infinity.
  static constexpr int32_t min_exponent = -16382;
  static constexpr int32_t max_exponent = 16383;

  static Extended special(Kind kind, bool negative);
  // Rounds the exact value (hi:lo + sticky) * 2^(exponent - 127), hi having
  // its top bit set, to 64 bits (fewer in the denormal range), ties to even.
  // sticky stands for nonzero bits below lo.
  static Extended round(bool negative, int32_t exponent, uint64_t hi,
                        uint64_t lo, bool sticky);
  // a + b for finite nonzero operands.
  static Extended add_finite(Extended a, Extended b);

  enum class Order : uint8_t { less, equal, greater, unordered };
  static Order compare(Extended a, Extended b);

  Kind kind_ = Kind::zero;
  bool negative_ = false;
  // For finite values: value = significand_ * 2^(exponent_ - 63), with the
  // top bit of significand_ set (normalised).  Denormals are held normalised
  // too, with exponent_ below min_exponent and the bits past the denormal
  // precision zero.
  int32_t exponent_ = 0;
  uint64_t significand_ = 0;
};

}  // namespace kmf2pl
