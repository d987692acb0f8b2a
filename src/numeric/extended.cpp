#include "numeric/extended.h"

#include <bit>
#include <cstdint>

namespace kmf2pl {
namespace {

constexpr uint64_t top_bit = uint64_t{1} << 63;

// A 128-bit unsigned number with a sticky flag for nonzero bits shifted out
// below it.
struct Wide {
  uint64_t hi = 0;
  uint64_t lo = 0;
  bool sticky = false;
};

// Shifts right by any count, folding the bits shifted out into sticky.
Wide shift_right(Wide w, int64_t count) {
  if (count <= 0) return w;
  if (count < 64) {
    const int s = static_cast<int>(count);
    w.sticky = w.sticky || (w.lo << (64 - s)) != 0;
    w.lo = (w.lo >> s) | (w.hi << (64 - s));
    w.hi >>= s;
  } else if (count == 64) {
    w.sticky = w.sticky || w.lo != 0;
    w.lo = w.hi;
    w.hi = 0;
  } else if (count < 128) {
    const int s = static_cast<int>(count - 64);
    w.sticky = w.sticky || w.lo != 0 || (w.hi << (64 - s)) != 0;
    w.lo = w.hi >> s;
    w.hi = 0;
  } else {
    w.sticky = w.sticky || w.hi != 0 || w.lo != 0;
    w.hi = 0;
    w.lo = 0;
  }
  return w;
}

// Rounds x / 2^count to an integer, ties to even; count may exceed 64.
uint64_t shift_right_rounded(uint64_t x, int count) {
  if (count <= 0) return x;
  if (count > 64) return 0;  // x < 2^64 <= half a unit
  const uint64_t q = count == 64 ? 0 : x >> count;
  const uint64_t rem = count == 64 ? x : x & ((uint64_t{1} << count) - 1);
  const uint64_t half = uint64_t{1} << (count - 1);
  return q + ((rem > half || (rem == half && (q & 1) != 0)) ? 1 : 0);
}

}  // namespace

Extended Extended::special(Kind kind, bool negative) {
  Extended e;
  e.kind_ = kind;
  e.negative_ = negative;
  return e;
}

Extended Extended::round(bool negative, int32_t exponent, uint64_t hi,
                         uint64_t lo, bool sticky) {
  Wide w{hi, lo, sticky};
  if (exponent < min_exponent) {
    // Denormal: round at the fixed quantum 2^(min_exponent - 63).
    w = shift_right(w, int64_t{min_exponent} - exponent);
    exponent = min_exponent;
  }
  const bool round_bit = (w.lo & top_bit) != 0;
  const bool below = (w.lo << 1) != 0 || w.sticky;
  if (round_bit && (below || (w.hi & 1) != 0)) {
    ++w.hi;
    if (w.hi == 0) {  // carried out of the top: 2^64 = 2^63 one place up
      w.hi = top_bit;
      ++exponent;
    }
  }
  if (w.hi == 0) return special(Kind::zero, negative);
  const int lz = std::countl_zero(w.hi);
  w.hi <<= lz;
  exponent -= lz;
  if (exponent > max_exponent) return special(Kind::inf, negative);
  Extended r;
  r.kind_ = Kind::finite;
  r.negative_ = negative;
  r.exponent_ = exponent;
  r.significand_ = w.hi;
  return r;
}

Extended Extended::from_double(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0x7FF) return special(fraction == 0 ? Kind::inf : Kind::nan, negative);
  if (field == 0) {
    if (fraction == 0) return special(Kind::zero, negative);
    // Subnormal: fraction * 2^-1074, its top bit 2^(63 - lz - 1074).
    const int lz = std::countl_zero(fraction);
    return round(negative, -1011 - lz, fraction << lz, 0, false);
  }
  return round(negative, field - 1023, ((uint64_t{1} << 52) | fraction) << 11, 0,
               false);
}

Extended Extended::from_float(float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const bool negative = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  const uint64_t fraction = bits & ((uint32_t{1} << 23) - 1);
  if (field == 0xFF) return special(fraction == 0 ? Kind::inf : Kind::nan, negative);
  if (field == 0) {
    if (fraction == 0) return special(Kind::zero, negative);
    // Subnormal: fraction * 2^-149, its top bit 2^(63 - lz - 149).
    const int lz = std::countl_zero(fraction);
    return round(negative, -86 - lz, fraction << lz, 0, false);
  }
  return round(negative, field - 127, ((uint64_t{1} << 23) | fraction) << 40, 0,
               false);
}

double Extended::to_double() const {
  const uint64_t sign = negative_ ? top_bit : 0;
  switch (kind_) {
    case Kind::zero:
      return std::bit_cast<double>(sign);
    case Kind::inf:
      return std::bit_cast<double>(sign | 0x7FF0000000000000u);
    case Kind::nan:
      return std::bit_cast<double>(sign | 0x7FF8000000000000u);
    case Kind::finite:
      break;
  }
  const uint64_t inf_bits = sign | 0x7FF0000000000000u;
  if (exponent_ > 1023) return std::bit_cast<double>(inf_bits);
  if (exponent_ >= -1022) {
    uint64_t q = shift_right_rounded(significand_, 11);
    int32_t e = exponent_;
    if (q == uint64_t{1} << 53) {
      q >>= 1;
      ++e;
    }
    if (e > 1023) return std::bit_cast<double>(inf_bits);
    const uint64_t field = static_cast<uint64_t>(e + 1023);
    return std::bit_cast<double>(sign | (field << 52) | (q & ((uint64_t{1} << 52) - 1)));
  }
  // Subnormal range: units of 2^-1074, rounded once from all 64 bits.  A
  // result that rounds up to 2^52 units is the least normal double, whose
  // encoding is that same integer.
  const int64_t count = -1011 - int64_t{exponent_};  // 2^(exponent_ - 63) / 2^-1074
  const uint64_t q =
      shift_right_rounded(significand_, count > 65 ? 65 : static_cast<int>(count));
  return std::bit_cast<double>(sign | q);
}

Extended Extended::add_finite(Extended a, Extended b) {
  if (a.exponent_ < b.exponent_ ||
      (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
    const Extended t = a;
    a = b;
    b = t;
  }
  // |a| >= |b|.  Aligned in 128 bits, b loses bits only when it is more than
  // 64 places below a.
  const Wide x{a.significand_, 0, false};
  const Wide y = shift_right(Wide{b.significand_, 0, false},
                             int64_t{a.exponent_} - b.exponent_);
  int32_t exponent = a.exponent_;
  if (a.negative_ == b.negative_) {
    Wide sum;
    sum.lo = x.lo + y.lo;
    const uint64_t carry_lo = sum.lo < x.lo ? 1 : 0;
    sum.hi = x.hi + y.hi + carry_lo;
    sum.sticky = y.sticky;
    if (sum.hi < x.hi || (sum.hi == x.hi && carry_lo != 0)) {
      // Carry out of bit 127: bring it back in one place lower.
      sum = shift_right(sum, 1);
      sum.hi |= top_bit;
      ++exponent;
    }
    return round(a.negative_, exponent, sum.hi, sum.lo, sum.sticky);
  }
  Wide diff;
  diff.lo = x.lo - y.lo;
  diff.hi = x.hi - y.hi - (x.lo < y.lo ? 1 : 0);
  if (y.sticky) {
    // The true difference lies strictly between diff - 1 and diff.
    if (diff.lo == 0) --diff.hi;
    --diff.lo;
    diff.sticky = true;
  }
  if (diff.hi == 0 && diff.lo == 0 && !diff.sticky) return Extended();  // x - x = +0
  // Normalise.  With sticky set, b was far below a and at most one place
  // cancels, so the bit shifted in stays far below the rounding position.
  const int shift = diff.hi != 0 ? std::countl_zero(diff.hi) : 64 + std::countl_zero(diff.lo);
  if (shift >= 64) {
    diff.hi = diff.lo << (shift - 64);
    diff.lo = 0;
  } else if (shift > 0) {
    diff.hi = (diff.hi << shift) | (diff.lo >> (64 - shift));
    diff.lo <<= shift;
  }
  exponent -= shift;
  return round(a.negative_, exponent, diff.hi, diff.lo, diff.sticky);
}

// The general code of the operators: every kind of operand and every range
// of result, each step taken one at a time.

Extended Extended::add_general(Extended a, Extended b) {
  if (a.kind_ == Kind::nan) return a;
  if (b.kind_ == Kind::nan) return b;
  if (a.kind_ == Kind::inf) {
    if (b.kind_ == Kind::inf && a.negative_ != b.negative_)
      return Extended::special(Kind::nan, true);
    return a;
  }
  if (b.kind_ == Kind::inf) return b;
  if (a.kind_ == Kind::zero) {
    if (b.kind_ == Kind::zero) return Extended::special(Kind::zero, a.negative_ && b.negative_);
    return b;
  }
  if (b.kind_ == Kind::zero) return a;
  return Extended::add_finite(a, b);
}

Extended Extended::multiply_general(Extended a, Extended b) {
  if (a.kind_ == Kind::nan) return a;
  if (b.kind_ == Kind::nan) return b;
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::inf || b.kind_ == Kind::inf) {
    if (a.kind_ == Kind::zero || b.kind_ == Kind::zero) return Extended::special(Kind::nan, true);
    return Extended::special(Kind::inf, negative);
  }
  if (a.kind_ == Kind::zero || b.kind_ == Kind::zero) {
    return Extended::special(Kind::zero, negative);
  }
  const extended_detail::U128 product = extended_detail::multiply_64x64(a.significand_, b.significand_);
  Wide p{product.hi, product.lo, false};
  // The product of two normalised significands is in [2^126, 2^128).
  int32_t exponent = a.exponent_ + b.exponent_ + 1;
  if ((p.hi & top_bit) == 0) {
    p.hi = (p.hi << 1) | (p.lo >> 63);
    p.lo <<= 1;
    --exponent;
  }
  return Extended::round(negative, exponent, p.hi, p.lo, false);
}

Extended Extended::divide_general(Extended a, Extended b) {
  if (a.kind_ == Kind::nan) return a;
  if (b.kind_ == Kind::nan) return b;
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::inf) {
    if (b.kind_ == Kind::inf) return Extended::special(Kind::nan, true);
    return Extended::special(Kind::inf, negative);
  }
  if (b.kind_ == Kind::inf) return Extended::special(Kind::zero, negative);
  if (b.kind_ == Kind::zero) {
    if (a.kind_ == Kind::zero) return Extended::special(Kind::nan, true);
    return Extended::special(Kind::inf, negative);
  }
  if (a.kind_ == Kind::zero) return Extended::special(Kind::zero, negative);

  // Long division of the significands, one quotient bit a step: 64 bits and
  // a rounding bit, with the final remainder as the sticky bit.  The partial
  // remainder stays below 2 * divisor < 2^65, so it is kept as 64 bits plus
  // a carry bit.
  const uint64_t divisor = b.significand_;
  uint64_t rem = a.significand_;
  bool rem_carry = false;
  int32_t exponent = a.exponent_ - b.exponent_;
  if (rem < divisor) {
    // Quotient in [1/2, 1): start one place lower so its first bit is 1.
    rem_carry = (rem & top_bit) != 0;
    rem <<= 1;
    --exponent;
  }
  uint64_t quotient = 0;
  bool round_bit = false;
  for (int i = 0; i < 65; ++i) {
    if (i > 0) {
      rem_carry = (rem & top_bit) != 0;
      rem <<= 1;
    }
    const bool bit = rem_carry || rem >= divisor;
    if (bit) rem -= divisor;  // wraps to the right value when the carry is set
    if (i < 64) {
      quotient = (quotient << 1) | (bit ? 1 : 0);
    } else {
      round_bit = bit;
    }
  }
  const bool sticky = rem != 0;
  return Extended::round(negative, exponent, quotient, round_bit ? top_bit : 0, sticky);
}

Extended::Order Extended::compare(Extended a, Extended b) {
  if (a.kind_ == Kind::nan || b.kind_ == Kind::nan) return Order::unordered;
  // Zeros count as positive, so +0 == -0.
  const bool a_negative = a.negative_ && a.kind_ != Kind::zero;
  const bool b_negative = b.negative_ && b.kind_ != Kind::zero;
  if (a_negative != b_negative) return a_negative ? Order::less : Order::greater;
  // Same sign: order the magnitudes, zero < finite < infinity (the order of
  // Kind), finite values by exponent and then significand (normalised).
  const auto magnitude_less = [](const Extended& p, const Extended& q) {
    if (p.kind_ != q.kind_) return p.kind_ < q.kind_;
    if (p.kind_ != Kind::finite) return false;
    if (p.exponent_ != q.exponent_) return p.exponent_ < q.exponent_;
    return p.significand_ < q.significand_;
  };
  if (magnitude_less(a, b)) return a_negative ? Order::greater : Order::less;
  if (magnitude_less(b, a)) return a_negative ? Order::less : Order::greater;
  return Order::equal;
}

bool operator==(Extended a, Extended b) {
  return Extended::compare(a, b) == Extended::Order::equal;
}
bool operator!=(Extended a, Extended b) {
  return Extended::compare(a, b) != Extended::Order::equal;
}
bool operator<(Extended a, Extended b) {
  return Extended::compare(a, b) == Extended::Order::less;
}
bool operator<=(Extended a, Extended b) {
  const Extended::Order o = Extended::compare(a, b);
  return o == Extended::Order::less || o == Extended::Order::equal;
}
bool operator>(Extended a, Extended b) {
  return Extended::compare(a, b) == Extended::Order::greater;
}
bool operator>=(Extended a, Extended b) {
  const Extended::Order o = Extended::compare(a, b);
  return o == Extended::Order::greater || o == Extended::Order::equal;
}

Extended::Bits Extended::to_x87_bits() const {
  const uint16_t sign = negative_ ? 0x8000 : 0;
  switch (kind_) {
    case Kind::zero:
      return {sign, 0};
    case Kind::inf:
      return {static_cast<uint16_t>(sign | 0x7FFF), top_bit};
    case Kind::nan:
      // NaNs carry no payload here: all encode as the x87's default quiet
      // NaN, the one it produces (negative) for an invalid operation.
      return {static_cast<uint16_t>(sign | 0x7FFF), 0xC000000000000000u};
    case Kind::finite:
      break;
  }
  if (exponent_ < min_exponent) {
    // Denormal: biased exponent 0, significand at the fixed quantum.
    return {sign, significand_ >> (min_exponent - exponent_)};
  }
  return {static_cast<uint16_t>(sign | (exponent_ + 16383)), significand_};
}

Extended Extended::from_x87_bits(Bits bits) {
  const bool negative = (bits.sign_exponent & 0x8000) != 0;
  const int field = bits.sign_exponent & 0x7FFF;
  const uint64_t s = bits.significand;
  if (field == 0x7FFF) {
    // Only an explicit 1 followed by zeros is infinity; pseudo-infinities
    // and pseudo-NaNs are invalid on the x87 and read as NaN here.
    return special(s == top_bit ? Kind::inf : Kind::nan, negative);
  }
  if (field == 0) {
    if (s == 0) return special(Kind::zero, negative);
    // Denormal, or pseudo-denormal when the top bit is set: s * 2^(min - 63).
    const int lz = std::countl_zero(s);
    return round(negative, min_exponent - lz, s << lz, 0, false);
  }
  // An unnormal (integer bit clear) is an invalid operand on the x87.
  if ((s & top_bit) == 0) return special(Kind::nan, true);
  return round(negative, field - 16383, s, 0, false);
}

}  // namespace kmf2pl
