// Extended results pinned to the bits an x87 unit in extended precision
// gives, and, where long double is that format, checked against it on many
// generated operands.
#include "numeric/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kmf2pl {
namespace {

using Bits = Extended::Bits;

Extended x87(Bits b) { return Extended::from_x87_bits(b); }
Extended ext(double v) { return Extended::from_double(v); }

std::string hex(Bits b) {
  char text[40];
  std::snprintf(text, sizeof text, "{0x%04X, 0x%016llX}", static_cast<unsigned>(b.sign_exponent),
                static_cast<unsigned long long>(b.significand));
  return text;
}

bool same(Bits a, Bits b) {
  return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

// Compares bits, the sign of zero included.
::testing::AssertionResult has_bits(Extended v, Bits want) {
  const Bits got = v.to_x87_bits();
  if (same(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << hex(got) << ", want " << hex(want);
}

::testing::AssertionResult same_double(double got, double want) {
  if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want))
    return ::testing::AssertionSuccess();
  char text[100];
  std::snprintf(text, sizeof text, "got %a, want %a", got, want);
  return ::testing::AssertionFailure() << text;
}

constexpr double inf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// The values the converter's arithmetic depends on, each step rounded to
// extended as the x87 gives them.

TEST(ExtendedConverterValues, PenPitch) {
  // (w / 0.025) * 0.85: where w is a whole multiple of 0.5 the exact value
  // is an integer, but the extended result falls just short of it.
  struct Case {
    double width;
    Bits product;
    int64_t pitch;
  };
  const Case cases[] = {
      {0.1, {0x4000, 0xD999999999999800u}, 3},   {0.2, {0x4001, 0xD999999999999800u}, 6},
      {0.25, {0x4002, 0x87FFFFFFFFFFFCE0u}, 8},  {0.3, {0x4002, 0xA333333333332DC0u}, 10},
      {0.35, {0x4002, 0xBE66666666665EA0u}, 11}, {0.4, {0x4002, 0xD999999999999800u}, 13},
      {0.5, {0x4003, 0x87FFFFFFFFFFFCE0u}, 16},  {0.6, {0x4003, 0xA333333333332DC0u}, 20},
      {0.8, {0x4003, 0xD999999999999800u}, 27},  {1.0, {0x4004, 0x87FFFFFFFFFFFCE0u}, 33},
      {2.0, {0x4005, 0x87FFFFFFFFFFFCE0u}, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Extended product = ext(c.width) / ext(0.025) * ext(0.85);
    EXPECT_TRUE(has_bits(product, c.product));
    EXPECT_EQ(product.trunc(), c.pitch);
  }
}

TEST(ExtendedConverterValues, KanjiBaseline) {
  // t = double(size * 0.265), then trunc(t * 0.25 / 0.025) in extended.
  struct Case {
    int64_t size;
    double t;
    Bits scaled;
    int64_t offset;
  };
  const Case cases[] = {
      {10, 0x1.5333333333334p+1, {0x4003, 0xD4000000000004B0u}, 26},
      {8, 0x1.0f5c28f5c28f6p+1, {0x4003, 0xA99999999999995Au}, 21},
      {12, 0x1.970a3d70a3d71p+1, {0x4003, 0xFE66666666666606u}, 31},
      {24, 0x1.970a3d70a3d71p+2, {0x4004, 0xFE66666666666606u}, 63},
      // 159 in double arithmetic.
      {60, 0x1.fcccccccccccdp+3, {0x4006, 0x9EFFFFFFFFFFFE84u}, 158},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const double t = (Extended::from_int(c.size) * ext(0.265)).to_double();
    EXPECT_TRUE(same_double(t, c.t));
    const Extended scaled = ext(t) * ext(0.25) / ext(0.025);
    EXPECT_TRUE(has_bits(scaled, c.scaled));
    EXPECT_EQ(scaled.trunc(), c.offset);
  }
}

TEST(ExtendedConverterValues, PolygonRingPoint) {
  // v - ((v - c) / ring_count) * j with v = 0, c = 327, 33 rings, ring 11:
  // exactly 109 in extended, 108.99999999999999 in double.
  const Extended v = Extended::from_int(0);
  const Extended step = (v - Extended::from_int(327)) / Extended::from_int(33);
  EXPECT_TRUE(has_bits(step, {0xC002, 0x9E8BA2E8BA2E8BA3u}));
  const Extended point = v - step * Extended::from_int(11);
  EXPECT_TRUE(has_bits(point, {0x4005, 0xDA00000000000000u}));
  EXPECT_EQ(point.trunc(), 109);
}

TEST(ExtendedConverterValues, ScaledTextSize) {
  // size * factor * 0.3528 for size 12 and factor 0.661436.
  const Extended t = Extended::from_int(12) * ext(0.661436) * ext(0.3528);
  EXPECT_TRUE(has_bits(t, {0x4000, 0xB33762A21E93E526u}));
  EXPECT_EQ(t.trunc(), 2);
  const double td = t.to_double();
  EXPECT_TRUE(same_double(td, 0x1.666ec5443d27dp+1));
  const Extended hundred = ext(td) * Extended::from_int(100);
  EXPECT_TRUE(has_bits(hundred, {0x4007, 0x8C03450EA7E38D40u}));
  EXPECT_EQ(hundred.trunc(), 280);
}

// ---------------------------------------------------------------------------
// Arithmetic at the rounding, cancellation, signed-zero, special-value and
// range edges.

TEST(ExtendedArithmetic, PinnedResults) {
  struct Case {
    char op;
    Bits a, b, result;
    const char* what;
  };
  const Case cases[] = {
      {'+', {0x403E, 0x8000000000000000u}, {0x3FFE, 0x8000000000000000u},
       {0x403E, 0x8000000000000000u}, "2^63 + 1/2: tie, even below"},
      {'+', {0x403E, 0x8000000000000001u}, {0x3FFE, 0x8000000000000000u},
       {0x403E, 0x8000000000000002u}, "tie, even above"},
      {'+', {0x403E, 0x8000000000000000u}, {0x3FFE, 0x8000000000000010u},
       {0x403E, 0x8000000000000001u}, "just above the tie, 64 places down"},
      {'-', {0x403E, 0x8000000000000000u}, {0x3FFD, 0x8000000000000000u},
       {0x403E, 0x8000000000000000u}, "2^63 - 1/4: tie across a power of two"},
      {'-', {0x403E, 0x8000000000000000u}, {0x3FFD, 0x8000000000000020u},
       {0x403D, 0xFFFFFFFFFFFFFFFFu}, "just past the tie below a power of two"},
      {'-', {0x403E, 0x8000000000000000u}, {0x3FFD, 0x8000000000000001u},
       {0x403D, 0xFFFFFFFFFFFFFFFFu}, "the same, decided by a bit 65 places down"},
      {'-', {0x3FFF, 0x8000000000000001u}, {0x3FFF, 0x8000000000000000u},
       {0x3FC0, 0x8000000000000000u}, "cancellation down to one bit"},
      {'+', {0x3FFF, 0x8000000000000001u}, {0xBFFF, 0x8000000000000001u},
       {0x0000, 0x0000000000000000u}, "x + -x is +0"},
      {'+', {0xBFFF, 0x8000000000000001u}, {0x3FFF, 0x8000000000000001u},
       {0x0000, 0x0000000000000000u}, "-x + x is +0"},
      {'+', {0x8000, 0}, {0x8000, 0}, {0x8000, 0}, "-0 + -0"},
      {'+', {0x0000, 0}, {0x8000, 0}, {0x0000, 0}, "+0 + -0"},
      {'+', {0x8000, 0}, {0x0000, 0}, {0x0000, 0}, "-0 + +0"},
      {'-', {0x8000, 0}, {0x0000, 0}, {0x8000, 0}, "-0 - +0"},
      {'-', {0x7FFF, 0x8000000000000000u}, {0x7FFF, 0x8000000000000000u},
       {0xFFFF, 0xC000000000000000u}, "inf - inf"},
      {'+', {0xFFFF, 0x8000000000000000u}, {0x4001, 0xA000000000000000u},
       {0xFFFF, 0x8000000000000000u}, "-inf + 5"},
      {'+', {0x7FFE, 0xFFFFFFFFFFFFFFFFu}, {0x7FFE, 0xFFFFFFFFFFFFFFFFu},
       {0x7FFF, 0x8000000000000000u}, "overflow"},
      {'-', {0x0001, 0x8000000000000000u}, {0x0000, 0x0000000000000001u},
       {0x0000, 0x7FFFFFFFFFFFFFFFu}, "least normal - least denormal"},
      {'+', {0x0000, 0x7FFFFFFFFFFFFFFFu}, {0x0000, 0x0000000000000001u},
       {0x0001, 0x8000000000000000u}, "denormal sum reaching the normals"},
      {'*', {0x3FFF, 0x8000000080000000u}, {0x3FFF, 0x8000000080000000u},
       {0x3FFF, 0x8000000100000000u}, "product exactly halfway, even below"},
      {'*', {0x3FFF, 0x8000000080000000u}, {0x3FFF, 0x8000000180000000u},
       {0x3FFF, 0x8000000200000002u}, "product exactly halfway, even above"},
      {'*', {0x3FFF, 0xFFFFFFFFFFFFFFFFu}, {0x3FFF, 0xFFFFFFFFFFFFFFFFu},
       {0x4000, 0xFFFFFFFFFFFFFFFEu}, "all-ones significands"},
      {'*', {0x8000, 0}, {0x4001, 0xA000000000000000u}, {0x8000, 0}, "-0 * 5"},
      {'*', {0x7FFF, 0x8000000000000000u}, {0x0000, 0}, {0xFFFF, 0xC000000000000000u},
       "inf * 0"},
      {'*', {0x7FFE, 0xFFFFFFFFFFFFFFFFu}, {0x4000, 0xC000000000000000u},
       {0x7FFF, 0x8000000000000000u}, "overflow"},
      {'*', {0x0001, 0x8000000000000000u}, {0x3FFE, 0x8000000000000000u},
       {0x0000, 0x4000000000000000u}, "into the denormals"},
      {'*', {0x0001, 0x8000000000000001u}, {0x3FFB, 0x8000000000000007u},
       {0x0000, 0x0800000000000001u}, "denormal tie broken by bits below 128"},
      {'*', {0x0000, 0x0000000000000001u}, {0x3FFE, 0x8000000000000000u},
       {0x0000, 0x0000000000000000u}, "half the least denormal: tie to 0"},
      {'*', {0x0000, 0x0000000000000003u}, {0x3FFE, 0x8000000000000000u},
       {0x0000, 0x0000000000000002u}, "1.5 least denormals: tie to 2"},
      {'*', {0x0000, 0x0000000000000001u}, {0x3FFE, 0xC000000000000000u},
       {0x0000, 0x0000000000000001u}, "0.75 least denormals"},
      {'/', {0x3FFF, 0x8000000000000000u}, {0x4000, 0xC000000000000000u},
       {0x3FFD, 0xAAAAAAAAAAAAAAABu}, "1 / 3"},
      {'/', {0x4001, 0xC000000000000000u}, {0x4000, 0xC000000000000000u},
       {0x4000, 0x8000000000000000u}, "6 / 3, exact"},
      {'/', {0x3FFF, 0x8000000000000000u}, {0x3FFF, 0xFFFFFFFFFFFFFFFFu},
       {0x3FFE, 0x8000000000000001u}, "by an all-ones significand"},
      {'/', {0x3FFF, 0x8000000000000000u}, {0x403E, 0x8000000000000001u},
       {0x3FBF, 0xFFFFFFFFFFFFFFFEu}, "1 / (2^63 + 1)"},
      {'/', {0x0000, 0}, {0x0000, 0}, {0xFFFF, 0xC000000000000000u}, "0 / 0"},
      {'/', {0x4001, 0xA000000000000000u}, {0x8000, 0}, {0xFFFF, 0x8000000000000000u},
       "5 / -0"},
      {'/', {0x8000, 0}, {0x4001, 0xA000000000000000u}, {0x8000, 0}, "-0 / 5"},
      {'/', {0x7FFF, 0x8000000000000000u}, {0x7FFF, 0x8000000000000000u},
       {0xFFFF, 0xC000000000000000u}, "inf / inf"},
      {'/', {0x4001, 0xA000000000000000u}, {0xFFFF, 0x8000000000000000u}, {0x8000, 0},
       "5 / -inf"},
      {'/', {0x7FFE, 0xFFFFFFFFFFFFFFFFu}, {0x3FFD, 0x8000000000000000u},
       {0x7FFF, 0x8000000000000000u}, "overflow"},
      {'/', {0x0001, 0x8000000000000000u}, {0x4000, 0xC000000000000000u},
       {0x0000, 0x2AAAAAAAAAAAAAABu}, "rounded denormal quotient"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Extended a = x87(c.a), b = x87(c.b);
    Extended r;
    switch (c.op) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      default: r = a / b; break;
    }
    EXPECT_TRUE(has_bits(r, c.result));
  }
}

// ---------------------------------------------------------------------------
// Conversions.

TEST(ExtendedConversion, ToDoubleRoundsOnceFromAllBits) {
  struct Case {
    Bits value;
    double result;
  };
  const Case cases[] = {
      // Halfway between two doubles: to the even one; one ulp either side.
      {{0x3FFF, 0x8000000000000400u}, 0x1p+0},
      {{0x3FFF, 0x8000000000000C00u}, 0x1.0000000000002p+0},
      {{0x3FFF, 0x80000000000003FFu}, 0x1p+0},
      {{0x3FFF, 0x8000000000000401u}, 0x1.0000000000001p+0},
      {{0x3FFF, 0xFFFFFFFFFFFFFC00u}, 0x1p+1},
      {{0xBFFF, 0x8000000000000C00u}, -0x1.0000000000002p+0},
      // The top of the range: halfway above the largest double overflows.
      {{0x43FE, 0xFFFFFFFFFFFFF800u}, DBL_MAX},
      {{0x43FE, 0xFFFFFFFFFFFFFBFFu}, DBL_MAX},
      {{0x43FE, 0xFFFFFFFFFFFFFC00u}, inf},
      {{0xC3FF, 0x8000000000000000u}, -inf},
      {{0x7FFE, 0x8000000000000000u}, inf},
      // Subnormals, rounded at 2^-1074 straight from the 64 bits: rounding
      // to 53 bits first would turn the 1.5 - 2^-63 case into a tie and 2.
      {{0x3C00, 0xFFFFFFFFFFFFF800u}, 0x1p-1022},
      {{0x3C00, 0xFFFFFFFFFFFFF7FFu}, 0x0.fffffffffffffp-1022},
      {{0x3BCD, 0xBFFFFFFFFFFFFFFFu}, 0x1p-1074},
      {{0x3BCD, 0xC000000000000000u}, 0x2p-1074},
      {{0x3BCE, 0xA000000000000000u}, 0x2p-1074},
      {{0x3BCE, 0xE000000000000000u}, 0x4p-1074},
      {{0x3BCD, 0x8000000000000000u}, 0x1p-1074},
      {{0x3BCC, 0x8000000000000000u}, 0.0},
      {{0x3BCC, 0x8000000000000001u}, 0x1p-1074},
      {{0x3BCC, 0xFFFFFFFFFFFFFFFFu}, 0x1p-1074},
      {{0x0000, 0x0000000000000001u}, 0.0},
      {{0x8000, 0x0000000000000001u}, -0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.value));
    EXPECT_TRUE(same_double(x87(c.value).to_double(), c.result));
  }
}

TEST(ExtendedConversion, FromDoubleFloatAndIntAreExact) {
  struct Case {
    Extended value;
    Bits bits;
  };
  const Case cases[] = {
      {ext(1.0), {0x3FFF, 0x8000000000000000u}},
      {ext(-0.0), {0x8000, 0}},
      {ext(0.1), {0x3FFB, 0xCCCCCCCCCCCCD000u}},
      {ext(DBL_MAX), {0x43FE, 0xFFFFFFFFFFFFF800u}},
      {ext(DBL_MIN), {0x3C01, 0x8000000000000000u}},
      {ext(0x1p-1074), {0x3BCD, 0x8000000000000000u}},
      {ext(-0x0.fffffffffffffp-1022), {0xBC00, 0xFFFFFFFFFFFFF000u}},
      {ext(-inf), {0xFFFF, 0x8000000000000000u}},
      {Extended::from_float(0.1f), {0x3FFB, 0xCCCCCD0000000000u}},
      {Extended::from_float(0x1p-149f), {0x3F6A, 0x8000000000000000u}},
      {Extended::from_float(-FLT_MAX), {0xC07E, 0xFFFFFF0000000000u}},
      {Extended::from_int(0), {0x0000, 0}},
      {Extended::from_int(-1), {0xBFFF, 0x8000000000000000u}},
      {Extended::from_int(INT64_MAX), {0x403D, 0xFFFFFFFFFFFFFFFEu}},
      {Extended::from_int(INT64_MIN), {0xC03E, 0x8000000000000000u}},
      {Extended::from_int(INT64_MIN + 1), {0xC03D, 0xFFFFFFFFFFFFFFFEu}},
  };
  for (const Case& c : cases) EXPECT_TRUE(has_bits(c.value, c.bits)) << hex(c.bits);

  const Extended nan = ext(-std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(nan.is_nan());
  EXPECT_TRUE(nan.negative());
  EXPECT_TRUE(Extended::from_float(std::numeric_limits<float>::signaling_NaN()).is_nan());
  EXPECT_TRUE(std::isnan(nan.to_double()));
}

TEST(ExtendedConversion, TruncatesTowardZeroAndSaturates) {
  struct Case {
    Bits value;
    int64_t result;
  };
  const Case cases[] = {
      {{0x3FFE, 0xFFFFFFFFFFFFFFFFu}, 0},                   // just below 1
      {{0xBFFF, 0xC000000000000000u}, -1},                  // -1.5
      {{0x403D, 0xFFFFFFFFFFFFFFFFu}, INT64_MAX},           // 2^63 - 1/2
      {{0x403E, 0x8000000000000000u}, INT64_MAX},           // 2^63
      {{0xC03E, 0x8000000000000000u}, INT64_MIN},           // -2^63
      {{0xC03E, 0x8000000000000001u}, INT64_MIN},           // below -2^63
      {{0x43FF, 0x8000000000000000u}, INT64_MAX},
      {{0x7FFF, 0x8000000000000000u}, INT64_MAX},           // inf
      {{0xFFFF, 0x8000000000000000u}, INT64_MIN},           // -inf
      {{0xFFFF, 0xC000000000000000u}, 0},                   // NaN
      {{0x8000, 0x0000000000000001u}, 0},                   // -denormal
  };
  for (const Case& c : cases) EXPECT_EQ(x87(c.value).trunc(), c.result) << hex(c.value);
}

TEST(ExtendedConversion, X87Encoding) {
  // Canonical encodings come back unchanged.
  const Bits canonical[] = {
      {0x0000, 0}, {0x8000, 0}, {0x0000, 1}, {0x8000, 0x7FFFFFFFFFFFFFFFu},
      {0x0001, 0x8000000000000000u}, {0x7FFE, 0xFFFFFFFFFFFFFFFFu},
      {0xFFFF, 0x8000000000000000u}, {0xFFFF, 0xC000000000000000u},
  };
  for (const Bits& b : canonical) EXPECT_TRUE(has_bits(x87(b), b));

  // A pseudo-denormal has the value of the least normal; unnormals and
  // pseudo-infinities are invalid operands, read as NaN.
  EXPECT_TRUE(has_bits(x87({0x0000, 0x8000000000000000u}), {0x0001, 0x8000000000000000u}));
  EXPECT_TRUE(x87({0x3FFF, 0x4000000000000000u}).is_nan());
  EXPECT_TRUE(x87({0x7FFF, 0x0000000000000000u}).is_nan());
  EXPECT_TRUE(x87({0x7FFF, 0x8000000000000001u}).is_nan());
}

// ---------------------------------------------------------------------------
// Comparisons.

TEST(ExtendedCompare, IeeeOrdering) {
  const Extended nan = x87({0xFFFF, 0xC000000000000000u});
  const Extended denormal = x87({0x0000, 1});
  struct Case {
    Extended a, b;
    bool eq, lt, gt;  // the other three follow from these, NaN aside
    bool unordered;
  };
  const Case cases[] = {
      {ext(1.0), ext(2.0), false, true, false, false},
      {ext(-1.0), ext(-2.0), false, false, true, false},
      {ext(-1.0), ext(1.0), false, true, false, false},
      {ext(0.0), ext(-0.0), true, false, false, false},
      {-denormal, ext(0.0), false, true, false, false},
      {denormal, x87({0x0001, 0x8000000000000000u}), false, true, false, false},
      {x87({0x3FFF, 0x8000000000000001u}), ext(1.0), false, false, true, false},
      {ext(inf), x87({0x7FFE, 0xFFFFFFFFFFFFFFFFu}), false, false, true, false},
      {ext(-inf), ext(-inf), true, false, false, false},
      {nan, nan, false, false, false, true},
      {nan, ext(1.0), false, false, false, true},
      {ext(inf), nan, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.a.to_x87_bits()) + " vs " + hex(c.b.to_x87_bits()));
    EXPECT_EQ(c.a == c.b, c.eq);
    EXPECT_EQ(c.a != c.b, !c.eq);
    EXPECT_EQ(c.a < c.b, c.lt);
    EXPECT_EQ(c.a > c.b, c.gt);
    EXPECT_EQ(c.a <= c.b, !c.unordered && !c.gt);
    EXPECT_EQ(c.a >= c.b, !c.unordered && !c.lt);
  }
}

// ---------------------------------------------------------------------------
// Against the host's x87 long double.

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define KMF2PL_HAVE_X87_LONG_DOUBLE 1

// The memory layout of an x87 long double: significand, then sign and
// exponent, then padding.
struct LongDoubleBytes {
  uint64_t significand;
  uint16_t sign_exponent;
  unsigned char padding[sizeof(long double) - 10];
};
static_assert(sizeof(LongDoubleBytes) == sizeof(long double));

long double to_long_double(Bits b) {
  return std::bit_cast<long double>(LongDoubleBytes{b.significand, b.sign_exponent, {}});
}

Bits bits_of(long double v) {
  const LongDoubleBytes bytes = std::bit_cast<LongDoubleBytes>(v);
  return {bytes.sign_exponent, bytes.significand};
}

int64_t trunc_long_double(long double v) {
  if (v != v) return 0;
  if (v >= 0x1p63L) return INT64_MAX;
  if (v <= -0x1p63L) return INT64_MIN;
  return static_cast<int64_t>(v);
}

#endif

class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform enough in [lo, hi] for test data.
  int64_t range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }

 private:
  uint64_t state_;
};

// Operands across every path of the arithmetic: doubles over the whole
// range, small integers, significands near powers of two, full 64-bit
// significands, the ends of the x87 range, to_double halfway points,
// special values, earlier results (so chains carry full significands), and
// second operands placed relative to the first for alignment, cancellation
// and tie cases.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : rng_(seed) {}

  Extended any() {
    switch (rng_.next() % 10) {
      case 0:
        return ext(std::bit_cast<double>(rng_.next()));
      case 1: {
        const uint64_t field = static_cast<uint64_t>(rng_.range(1023 - 40, 1023 + 40));
        return ext(std::bit_cast<double>((rng_.next() & 0x800FFFFFFFFFFFFFu) | (field << 52)));
      }
      case 2:
        return Extended::from_int(rng_.range(-1000, 1000));
      case 3:
        return make(rng_.range(-70, 70), significand());
      case 4:
        return make(rng_.range(-70, 70), rng_.next() | top_bit);
      case 5: {
        // The ends of the x87 exponent range, denormals included.
        const int64_t field = rng_.next() % 2 ? rng_.range(0, 80) : rng_.range(32686, 32766);
        uint64_t sig = significand();
        if (field == 0) sig >>= rng_.next() % 64;
        return x87({static_cast<uint16_t>(sign() | field), sig});
      }
      case 6: {
        // Values whose last 11 bits sit at or next to a double halfway point,
        // in the normal, subnormal and overflow ranges of double.
        static constexpr uint64_t tails[] = {0x3FF, 0x400, 0x401, 0xC00};
        static constexpr int64_t ranges[][2] = {{-1100, -1015}, {1015, 1024}, {-5, 5}};
        const auto& r = ranges[rng_.next() % 3];
        const uint64_t sig = ((rng_.next() | top_bit) & ~uint64_t{0x7FF}) | tails[rng_.next() % 4];
        return make(rng_.range(r[0], r[1]), sig);
      }
      case 7: {
        static const Bits specials[] = {
            {0x0000, 0}, {0x8000, 0}, {0x7FFF, top_bit}, {0xFFFF, top_bit},
            {0x7FFF, 0xC000000000000000u}, {0x0000, 1}, {0x7FFE, ~uint64_t{0}},
            {0x3FFF, top_bit},
        };
        return x87(specials[rng_.next() % 8]);
      }
      default:
        return earlier();
    }
  }

  // A pair of operands.  Besides the general mix, two kinds of pair aim at
  // exact results lying on or next to a rounding tie with the deciding bits
  // far below: sums of a value and a small one placed at its rounding
  // position (a power of two minus such a value takes a borrow from bits
  // beyond the 128 kept), and products of near-powers of two that round a
  // few places into the denormals.
  std::pair<Extended, Extended> pair() {
    switch (rng_.next() % 8) {
      case 2:
        return edge_pair();
      case 0: {
        const int64_t e = rng_.range(-70, 70);
        const Extended a = make(e, rng_.next() % 2 ? top_bit : significand());
        static constexpr int64_t offsets[] = {-63, -64, -65, -66, -100};
        const uint64_t k = rng_.next() % 8;
        const uint64_t sig = rng_.next() % 2 ? top_bit + k : ~uint64_t{0} - k;
        return {a, make(e + offsets[rng_.next() % 5], sig)};
      }
      case 1: {
        // (2^63 + x)(2^63 + y) has no carry, so its exponent is the sum.
        const int64_t field = rng_.range(1, 3);
        const int64_t places = rng_.next() % 2 ? rng_.range(1, 5) : rng_.range(1, 66);
        const uint64_t x = rng_.next() % 8, y = rng_.next() % 8;
        return {make(field - 16383, top_bit + x), make(1 - places - field, top_bit + y)};
      }
      default: {
        const Extended a = any();
        return {a, partner(a)};
      }
    }
  }

  // Pairs at the edges of what the operators handle inline: a product or
  // quotient with its exponent a few places from the least normal exponent
  // or from overflow, denormal operands with a normal result, and addends
  // 62 to 65 places apart, also next to the ends of the range.
  std::pair<Extended, Extended> edge_pair() {
    constexpr int64_t least = -16382, greatest = 16383;  // the normal exponents
    const int64_t near = rng_.range(-4, 4);
    const int64_t target = (rng_.next() % 2 ? least : greatest) + near;
    switch (rng_.next() % 5) {
      case 0: {
        const int64_t ea = rng_.range(-8000, 8000);
        return {make(ea, significand()), make(target - ea, significand())};
      }
      case 1: {
        // ea - eb = target, both within the normal exponents.
        const int64_t ea = target < 0 ? rng_.range(-200, 1) : rng_.range(0, 200);
        return {make(ea, significand()), make(ea - target, significand())};
      }
      case 2: {
        // A denormal and an operand that brings the product or quotient
        // back near 1, or near either end of the range.
        const Extended d = x87({sign(), significand() >> (rng_.next() % 64)});
        const int64_t eb = rng_.next() % 2 ? rng_.range(16300, 16383) : rng_.range(-16382, -16300);
        return rng_.next() % 2 ? std::pair{d, make(eb, significand())}
                               : std::pair{make(eb, significand()), d};
      }
      default: {
        static constexpr int64_t places[] = {0, 1, 2, 61, 62, 63, 64, 65, 66, 127, 128};
        const int64_t ea = rng_.next() % 2 ? rng_.range(-70, 70)
                           : rng_.next() % 2 ? least + 128 + near
                                             : greatest - 2 + near;
        const uint64_t sig = significand();
        const uint64_t partner_sig = rng_.next() % 2 ? sig : significand();
        return {make(ea, sig), make(ea - places[rng_.next() % 11], partner_sig)};
      }
    }
  }

  // A second operand: independent, or up to 130 places from a with a
  // related significand, often where the alignment puts its bits at a's
  // rounding position.
  Extended partner(Extended a) {
    const Bits ab = a.to_x87_bits();
    const int64_t field = ab.sign_exponent & 0x7FFF;
    if (rng_.next() % 2 || field == 0 || field == 0x7FFF) return any();
    uint64_t sig;
    switch (rng_.next() % 3) {
      case 0: sig = ab.significand; break;
      case 1: sig = ab.significand ^ (uint64_t{1} << (rng_.next() % 63)); break;
      default: sig = significand(); break;
    }
    static constexpr int64_t offsets[] = {-66, -65, -64, -63, -62, -2, -1, 0, 1, 2, 63, 64, 65};
    const int64_t offset = rng_.next() % 2 ? rng_.range(-130, 130) : offsets[rng_.next() % 13];
    return make(field - 16383 + offset, sig);
  }

  void remember(Extended v) {
    if (!v.is_nan()) pool_[next_++ % pool_size] = v;
  }

  double any_double() { return std::bit_cast<double>(rng_.next()); }
  float any_float() { return std::bit_cast<float>(static_cast<uint32_t>(rng_.next())); }
  // Any magnitude up to 2^63, either sign.
  int64_t any_int64() { return static_cast<int64_t>(rng_.next()) >> (rng_.next() % 64); }

 private:
  static constexpr uint64_t top_bit = uint64_t{1} << 63;
  static constexpr int pool_size = 64;

  uint16_t sign() { return rng_.next() % 2 ? 0x8000 : 0; }

  // Significands with the top bit set: random, a power of two plus or minus
  // a little (sums and products with exact ties), or a few scattered bits.
  uint64_t significand() {
    const uint64_t k = rng_.next() % 8;
    switch (rng_.next() % 4) {
      case 0: return rng_.next() | top_bit;
      case 1: return top_bit + k;
      case 2: return ~uint64_t{0} - k;
      default: {
        uint64_t sig = top_bit;
        for (uint64_t i = 0; i <= k % 3; ++i) sig |= uint64_t{1} << (rng_.next() % 64);
        return sig;
      }
    }
  }

  // sig * 2^(exponent - 63) with a random sign, exponent clamped to the
  // normal range.
  Extended make(int64_t exponent, uint64_t sig) {
    int64_t field = exponent + 16383;
    if (field < 1) field = 1;
    if (field > 0x7FFE) field = 0x7FFE;
    return x87({static_cast<uint16_t>(sign() | field), sig | top_bit});
  }

  Extended earlier() { return pool_[rng_.next() % pool_size]; }

  SplitMix64 rng_;
  Extended pool_[pool_size] = {};
  unsigned next_ = 0;
};

TEST(ExtendedCrossCheck, MatchesX87LongDouble) {
#ifndef KMF2PL_HAVE_X87_LONG_DOUBLE
  GTEST_SKIP() << "long double is not the x87 80-bit format on this host";
#else
  constexpr uint64_t seed = 0x6B6D66326C5F7838u;
  constexpr int pairs = 40000;
  OperandSource source(seed);
  int failures = 0;
  const auto fail = [&](const std::string& what) {
    if (++failures <= 20) ADD_FAILURE() << what;
  };
  // what names the case; it is called only on a mismatch.
  const auto check = [&](auto what, Extended got, long double want) {
    const Bits g = got.to_x87_bits(), w = bits_of(want);
    const bool ok = want != want ? got.is_nan() : same(g, w);
    if (!ok) fail(what() + ": got " + hex(g) + ", want " + hex(w));
  };
  const auto check_conversions = [&](Extended v) {
    const long double lv = to_long_double(v.to_x87_bits());
    const double gd = v.to_double(), wd = static_cast<double>(lv);
    if (lv == lv && std::bit_cast<uint64_t>(gd) != std::bit_cast<uint64_t>(wd)) {
      fail("to_double " + hex(v.to_x87_bits()));
    }
    if (v.trunc() != trunc_long_double(lv)) fail("trunc " + hex(v.to_x87_bits()));
  };

  for (int i = 0; i < pairs; ++i) {
    const std::pair<Extended, Extended> operands = source.pair();
    const Extended a = operands.first, b = operands.second;
    const long double la = to_long_double(a.to_x87_bits());
    const long double lb = to_long_double(b.to_x87_bits());

    const auto named = [&](const char* op) {
      return [&a, &b, op] { return hex(a.to_x87_bits()) + op + hex(b.to_x87_bits()); };
    };
    const Extended sum = a + b, difference = a - b, product = a * b, quotient = a / b;
    check(named(" + "), sum, la + lb);
    check(named(" - "), difference, la - lb);
    check(named(" * "), product, la * lb);
    check(named(" / "), quotient, la / lb);
    for (const Extended r : {sum, difference, product, quotient}) {
      check_conversions(r);
      source.remember(r);
    }
    check_conversions(a);

    const bool compares[] = {a == b, a != b, a < b, a <= b, a > b, a >= b};
    const bool wanted[] = {la == lb, la != lb, la < lb, la <= lb, la > lb, la >= lb};
    if (!std::equal(std::begin(compares), std::end(compares), std::begin(wanted))) {
      fail(named(" compared with ")());
    }

    // Conversions in: every double, float and int64 is exact in extended.
    const double d = source.any_double();
    check([&] { return "from_double " + std::to_string(std::bit_cast<uint64_t>(d)); }, ext(d),
          static_cast<long double>(d));
    if (d == d && std::bit_cast<uint64_t>(ext(d).to_double()) != std::bit_cast<uint64_t>(d)) {
      fail("double round trip " + hex(ext(d).to_x87_bits()));
    }
    const float f = source.any_float();
    check([&] { return "from_float " + std::to_string(std::bit_cast<uint32_t>(f)); },
          Extended::from_float(f), static_cast<long double>(f));
    const int64_t n = source.any_int64();
    check([&] { return "from_int " + std::to_string(n); }, Extended::from_int(n),
          static_cast<long double>(n));
  }
  EXPECT_EQ(failures, 0) << "seed " << seed;
#endif
}

// ---------------------------------------------------------------------------
// The operators' inline paths against the general code, on every host.

::testing::AssertionResult same_result(Extended got, Extended want) {
  const Bits g = got.to_x87_bits(), w = want.to_x87_bits();
  if (same(g, w) && got.is_nan() == want.is_nan()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << hex(g) << ", want " << hex(w);
}

// All four operators on a and b, each against the general code.
int count_mismatches(Extended a, Extended b) {
  int mismatches = 0;
  const auto expect = [&](const char* op, Extended got, Extended want) {
    const ::testing::AssertionResult result = same_result(got, want);
    if (!result && ++mismatches <= 3) {
      ADD_FAILURE() << hex(a.to_x87_bits()) << op << hex(b.to_x87_bits()) << ": "
                    << result.message();
    }
  };
  expect(" + ", a + b, Extended::add_general(a, b));
  expect(" - ", a - b, Extended::add_general(a, -b));
  expect(" * ", a * b, Extended::multiply_general(a, b));
  expect(" / ", a / b, Extended::divide_general(a, b));
  return mismatches;
}

TEST(ExtendedInlinePaths, MatchGeneralCodeOnGeneratedOperands) {
  constexpr uint64_t seed = 0x696E6C696E652D31u;
  OperandSource source(seed);
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 20; ++i) {
    const auto [a, b] = i % 2 ? source.edge_pair() : source.pair();
    mismatches += count_mismatches(a, b);
    for (const Extended r : {a + b, a - b, a * b, a / b}) source.remember(r);
  }
  EXPECT_EQ(mismatches, 0) << "seed " << seed;
}

TEST(ExtendedInlinePaths, MatchGeneralCodeAtTheEdgesOfTheirRange) {
  // Exponents from a few places outside to a few places inside each bound
  // of the inline paths, with significands that round up, carry out of the
  // top, tie, or cancel.
  constexpr uint64_t top = uint64_t{1} << 63;
  const uint64_t sigs[] = {top,         top + 1,     top + 0x80000000u, ~uint64_t{0},
                           ~uint64_t{1}, 0xAAAAAAAAAAAAAAABu, 0xC000000000000000u,
                           0x8000000100000000u, 0xFFFFFFFF00000000u, 0x80000000FFFFFFFFu};
  const auto make = [](bool negative, int64_t exponent, uint64_t sig) {
    if (exponent < -16382) exponent = -16382;
    if (exponent > 16383) exponent = 16383;
    return x87({static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383)), sig});
  };
  int mismatches = 0;
  for (const int64_t bound : {-16382, -16381, -16318, -16254, 16381, 16382, 16383}) {
    for (int64_t offset = -4; offset <= 4; ++offset) {
      const int64_t target = bound + offset;
      for (const uint64_t sa : sigs) {
        for (const uint64_t sb : sigs) {
          for (const bool negative : {false, true}) {
            // Products and quotients with their exponents at target, and
            // sums with the larger addend there.
            const int64_t ea = target / 2;
            mismatches += count_mismatches(make(false, ea, sa), make(negative, target - ea, sb));
            const int64_t eq = target < 0 ? 0 : 1;
            mismatches += count_mismatches(make(false, eq, sa), make(negative, eq - target, sb));
            for (const int64_t places : {0, 1, 62, 63, 64, 65}) {
              mismatches +=
                  count_mismatches(make(false, target, sa), make(negative, target - places, sb));
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ExtendedInlinePaths, DivisionByDigitsIsExact) {
  // (hi:lo) = quotient * d + remainder with remainder < d, for divisors
  // whose digit estimates are off by the most (low top digit, high low
  // digit) and for random ones.
  using extended_detail::divide_128_by_64;
  using extended_detail::multiply_64x64;
  SplitMix64 rng(0x6469766964653634u);
  constexpr uint64_t top = uint64_t{1} << 63;
  const uint64_t divisors[] = {top, top + 1, top | 0xFFFFFFFFu, 0x80000001FFFFFFFFu,
                               ~uint64_t{0}, 0xFFFFFFFF00000000u, 0xC000000000000001u};
  int failures = 0;
  for (int i = 0; i < 100000; ++i) {
    const uint64_t d = i < 7000 ? divisors[i % 7] : rng.next() | top;
    uint64_t hi = rng.next() % d;
    if (i % 3 == 0) hi = d - 1 - (rng.next() % 4);
    if (i % 5 == 0) hi = d >> 1;
    const uint64_t lo = i % 4 == 0 ? ~uint64_t{0} - (rng.next() % 4) : rng.next();
    const auto [q, r] = divide_128_by_64(hi, lo, d);
    const extended_detail::U128 p = multiply_64x64(q, d);
    const uint64_t sum_lo = p.lo + r;
    const uint64_t sum_hi = p.hi + (sum_lo < r ? 1 : 0);
    if ((sum_hi != hi || sum_lo != lo || r >= d) && ++failures <= 10) {
      ADD_FAILURE() << std::hex << hi << ":" << lo << " / " << d << " gave " << q << " rem " << r;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace kmf2pl
