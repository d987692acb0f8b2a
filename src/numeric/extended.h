// Software extended precision: a 64-bit significand with round to nearest
// even, the arithmetic of an x87 unit set to extended precision.  Built from
// integer operations only, so every host gives the same bits.
//
// The arithmetic operators are inline: the common case (finite operands and
// a result well inside the normal range) is handled here, everything else
// (zeros, infinities, NaNs, denormal results, overflow, far-apart addends)
// by the general code in extended.cpp.  Both give the same bits for every
// operand; the general code is public so the tests can check that.
#pragma once

#include <bit>
#include <cstdint>

namespace kmf2pl {

namespace extended_detail {

struct U128 {
  uint64_t hi = 0;
  uint64_t lo = 0;
};

// Full 128-bit product of two 64-bit numbers, from 32-bit halves.
constexpr U128 multiply_64x64(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0;
  const uint64_t p01 = a0 * b1;
  const uint64_t p10 = a1 * b0;
  const uint64_t p11 = a1 * b1;
  // At most 3 * (2^32 - 1): no overflow.
  const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// (hi:lo) / d and its remainder for a divisor with its top bit set and
// hi < d, so that the quotient fits in 64 bits: schoolbook division in
// 32-bit digits (Knuth's algorithm D), each quotient digit estimated from
// the top digits by a 64-by-32 division and corrected at most twice.
struct QuotientRemainder {
  uint64_t quotient;
  uint64_t remainder;
};
constexpr QuotientRemainder divide_128_by_64(uint64_t hi, uint64_t lo, uint64_t d) {
  constexpr uint64_t base = uint64_t{1} << 32;
  const uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
  const uint64_t u1 = lo >> 32, u0 = lo & 0xFFFFFFFFu;

  // First digit: (hi:u1) / d.  hi < d, so the digit is below 2^32 and the
  // estimate hi / d1 at most 2 above it.
  uint64_t q1 = hi / d1;
  uint64_t r = hi - q1 * d1;
  while (q1 >= base || q1 * d0 > ((r << 32) | u1)) {
    --q1;
    r += d1;
    if (r >= base) break;
  }
  // The partial remainder (hi:u1) - q1 * d, below d: exact modulo 2^64.
  const uint64_t mid = ((hi << 32) | u1) - q1 * d;

  uint64_t q0 = mid / d1;
  r = mid - q0 * d1;
  while (q0 >= base || q0 * d0 > ((r << 32) | u0)) {
    --q0;
    r += d1;
    if (r >= base) break;
  }
  const uint64_t remainder = ((mid << 32) | u0) - q0 * d;
  return {(q1 << 32) | q0, remainder};
}

}  // namespace extended_detail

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
  Extended operator-() const {
    Extended r = *this;
    r.negative_ = !r.negative_;
    return r;
  }

  // The general code of the operators, for every operand; the operators
  // themselves take a shorter inline path where they can.
  static Extended add_general(Extended a, Extended b);
  static Extended multiply_general(Extended a, Extended b);
  static Extended divide_general(Extended a, Extended b);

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
  // round() for a result known to stay normal: exponent at least
  // min_exponent, and below max_exponent so that a carry cannot overflow.
  static Extended round_normal(bool negative, int32_t exponent, uint64_t hi, uint64_t lo,
                               bool sticky) {
    constexpr uint64_t top_bit = uint64_t{1} << 63;
    const bool up = (lo & top_bit) != 0 && ((lo << 1) != 0 || sticky || (hi & 1) != 0);
    if (up) {
      ++hi;
      if (hi == 0) {  // carried out of the top: 2^64 = 2^63 one place up
        hi = top_bit;
        ++exponent;
      }
    }
    return make_finite(negative, exponent, hi);
  }
  static Extended make_finite(bool negative, int32_t exponent, uint64_t significand) {
    Extended r;
    r.kind_ = Kind::finite;
    r.negative_ = negative;
    r.exponent_ = exponent;
    r.significand_ = significand;
    return r;
  }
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

// Every int64 is exact in 64 bits: no rounding.
inline Extended Extended::from_int(int64_t v) {
  if (v == 0) return Extended();
  const bool negative = v < 0;
  // Unsigned negation is exact for INT64_MIN as well.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const int lz = std::countl_zero(magnitude);
  return make_finite(negative, 63 - lz, magnitude << lz);
}

inline int64_t Extended::trunc() const {
  switch (kind_) {
    case Kind::nan:
    case Kind::zero:
      return 0;
    case Kind::inf:
      return negative_ ? INT64_MIN : INT64_MAX;
    case Kind::finite:
      break;
  }
  if (exponent_ < 0) return 0;
  if (exponent_ >= 63) return negative_ ? INT64_MIN : INT64_MAX;
  const uint64_t magnitude = significand_ >> (63 - exponent_);  // < 2^63
  const int64_t m = static_cast<int64_t>(magnitude);
  return negative_ ? -m : m;
}

inline Extended operator+(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (a.kind_ == Kind::finite && b.kind_ == Kind::finite) {
    // |a| >= |b|.
    if (a.exponent_ < b.exponent_ ||
        (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
      const Extended t = a;
      a = b;
      b = t;
    }
    const int32_t shift = a.exponent_ - b.exponent_;
    // Aligned in 128 bits, b loses nothing when it is less than 64 places
    // below a.  The result lies between 2^(exponent - 126) and
    // 2^(exponent + 2): within these bounds it stays normal.
    if (shift < 64 && a.exponent_ >= Extended::min_exponent + 128 &&
        a.exponent_ <= Extended::max_exponent - 2) {
      const uint64_t y_hi = b.significand_ >> shift;
      const uint64_t y_lo = shift == 0 ? 0 : b.significand_ << (64 - shift);
      int32_t exponent = a.exponent_;
      if (a.negative_ == b.negative_) {
        const uint64_t hi = a.significand_ + y_hi;  // y_lo + 0 carries nothing
        if (hi < y_hi) {
          // Carry out of bit 127: bring it back in one place lower.  The
          // bit shifted out is 0, as the lowest of y_lo always is.
          return Extended::round_normal(a.negative_, exponent + 1, (hi >> 1) | (uint64_t{1} << 63),
                                        (y_lo >> 1) | (hi << 63), false);
        }
        return Extended::round_normal(a.negative_, exponent, hi, y_lo, false);
      }
      uint64_t hi = a.significand_ - y_hi - (y_lo != 0 ? 1 : 0);
      uint64_t lo = uint64_t{0} - y_lo;
      if (hi == 0 && lo == 0) return Extended();  // x - x = +0
      const int lz = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
      if (lz >= 64) {
        hi = lo << (lz - 64);
        lo = 0;
      } else if (lz > 0) {
        hi = (hi << lz) | (lo >> (64 - lz));
        lo <<= lz;
      }
      return Extended::round_normal(a.negative_, exponent - lz, hi, lo, false);
    }
  }
  return Extended::add_general(a, b);
}

inline Extended operator-(Extended a, Extended b) { return a + -b; }

inline Extended operator*(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (a.kind_ == Kind::finite && b.kind_ == Kind::finite) {
    // The product of the significands lies in [2^126, 2^128): the result's
    // exponent is exponent or exponent + 1, one more if the rounding carries.
    const int32_t exponent = a.exponent_ + b.exponent_;
    if (exponent >= Extended::min_exponent && exponent <= Extended::max_exponent - 2) {
      const extended_detail::U128 p = extended_detail::multiply_64x64(a.significand_, b.significand_);
      const bool negative = a.negative_ != b.negative_;
      if ((p.hi >> 63) != 0) return Extended::round_normal(negative, exponent + 1, p.hi, p.lo, false);
      return Extended::round_normal(negative, exponent, (p.hi << 1) | (p.lo >> 63), p.lo << 1, false);
    }
  }
  return Extended::multiply_general(a, b);
}

inline Extended operator/(Extended a, Extended b) {
  using Kind = Extended::Kind;
  if (a.kind_ == Kind::finite && b.kind_ == Kind::finite) {
    // The quotient of the significands lies in (1/2, 2): the result's
    // exponent is exponent or exponent - 1, one more if the rounding carries.
    int32_t exponent = a.exponent_ - b.exponent_;
    if (exponent >= Extended::min_exponent + 1 && exponent <= Extended::max_exponent - 1) {
      const uint64_t n = a.significand_, d = b.significand_;
      // 64 quotient bits: n * 2^63 / d when n >= d, else n * 2^64 / d one
      // place lower.  The high word is below d either way.
      extended_detail::QuotientRemainder qr;
      if (n >= d) {
        qr = extended_detail::divide_128_by_64(n >> 1, n << 63, d);
      } else {
        qr = extended_detail::divide_128_by_64(n, 0, d);
        --exponent;
      }
      // The next bit is whether twice the remainder reaches d, the sticky
      // bit whether anything is left after it.  A remainder of 2^63 or more
      // doubles past 2^64 > d.
      const uint64_t r = qr.remainder;
      const bool round_bit = (r >> 63) != 0 || (r << 1) >= d;
      const bool sticky = round_bit ? (r << 1) != d || (r >> 63) != 0 : r != 0;
      return Extended::round_normal(a.negative_ != b.negative_, exponent, qr.quotient,
                                    round_bit ? uint64_t{1} << 63 : 0, sticky);
    }
  }
  return Extended::divide_general(a, b);
}

}  // namespace kmf2pl
