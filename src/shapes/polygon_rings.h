// The points of a filled polygon's rings.  One axis of ring j's point for
// vertex i is
//
//     trunc(v - ((v - c) / ring_count) * j)
//
// with v the vertex, c the centre, each step rounded in extended precision
// and no rounding to double in between.  The quotient q = (v - c) /
// ring_count does not depend on the ring, so it is computed once per vertex;
// the rings are then stepped in exact fixed point, with the general
// computation wherever that cannot be sure of giving the same integer.
#pragma once

#include <bit>
#include <cstdint>
#include <new>
#include <type_traits>

#include "numeric/extended.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

// The vertices the working lists hold; entry 0 of each list is the centre.
inline constexpr int MAX_POLYGON_VERTICES = 21;
static_assert(MAX_POLYGON_VERTICES < 32, "one bit per vertex in RingAxis::have_step_");

// One axis of a polygon's rings.
//
// Stepping keeps, per vertex, F = v - j * Q exactly in 64-bit fixed point
// with 32 fraction bits, Q being (v - c) / ring_count to the nearest 2^-32,
// so within 2^-33 + 2^-49 of q.  For |v| < 2^30, |v - c| < 2^15 and
// ring_count < 2^15 (so |q| < 2^15 and j < 2^15):
//
// - the rounded steps stray from the exact v - q * j by at most
//   2^-64 * (|q j| + |v - q j|) < 2^-32, and F strays from it by at most
//   j * (2^-33 + 2^-49) < 2^-17.  So when F lies at least 2^-16 from every
//   integer, the extended result lies strictly between the same two
//   integers as F, and truncates to the same integer.
// - when (v - c) / ring_count is a dyadic fraction (the odd part of
//   ring_count divides v - c), q is exact with at most 14 fraction bits, and
//   so are q * j and v - q * j: every step is exact, F equals the extended
//   result, and any F truncates right.
//
// Every other point is computed the general way.  For an inexact q these
// are the points where v - (v - c) * j / ring_count is a whole number: any
// other lies at least 1 / ring_count > 2^-15 from an integer.
class RingAxis {
 public:
  // v[0] is the centre, v[1] to v[n] the vertices; ring_count is at least 1.
  RingAxis(const int32_t* v, int n, int32_t ring_count) : ring_count_(ring_count) {
    in_range_ = v[0] >= 0 && v[0] <= INT16_MAX;
    for (int i = 1; i <= n; ++i) in_range_ = in_range_ && v[i] >= 0 && v[i] <= INT16_MAX;
    const int odd_shift = std::countr_zero(static_cast<uint32_t>(ring_count));
    const int32_t odd_count = ring_count >> odd_shift;
    for (int i = 1; i <= n; ++i) {
      const int32_t d = wrap_sub(v[i], v[0]);
      vertex_[i] = v[i];
      offset_[i] = d;
      Track& t = track_[i];
      if (ring_count >= STEP_LIMIT || d <= -STEP_LIMIT || d >= STEP_LIMIT ||
          v[i] <= -VERTEX_LIMIT || v[i] >= VERTEX_LIMIT) {
        // Every point the general way: F stays 0 and is never taken.
        t = {0, 0, 1, 0};
      } else if (d % odd_count == 0) {
        // q = k / 2^odd_shift exactly, odd_shift below 15.
        const int64_t k = d / odd_count;
        t = {int64_t{v[i]} * ONE, k * (ONE >> odd_shift), 0, ~uint32_t{0}};
      } else {
        t = {int64_t{v[i]} * ONE, rounded_step(d, ring_count), MARGIN, uint32_t{0} - 2 * MARGIN};
      }
    }
  }

  // The general computation, for any ring.  q is computed for the vertices
  // that need it, the first time.
  int32_t at(int i, int32_t ring) {
    const uint32_t bit = uint32_t{1} << i;
    if ((have_step_ & bit) == 0) {
      new (&step_[i].q) Extended(Extended::from_int(offset_[i]) / Extended::from_int(ring_count_));
      have_step_ |= bit;
    }
    return static_cast<int32_t>(
        (Extended::from_int(vertex_[i]) - step_[i].q * Extended::from_int(ring)).trunc());
  }

  // Whether the centre and every vertex lie in 0 to 32767, and so every
  // point does: next<true> may be used.
  bool in_range() const { return in_range_; }

  // Vertex i's point on the next ring: ring 1 at the first call for i, then
  // 2, 3 and so on; ring is that number.  InRange for an axis in range.
  template <bool InRange = false>
  int32_t next(int i, int32_t ring) {
    Track& t = track_[i];
    t.f -= t.step;
    // The fraction is at least margin from 0 and from 1: F is no nearer an
    // integer.  Division truncates toward zero, as trunc does; on an axis
    // in range an F taken here is positive (one just below 0 lies within
    // the margin of an integer), and truncation is a shift.
    const uint32_t fraction = static_cast<uint32_t>(static_cast<uint64_t>(t.f));
    if (fraction - t.margin <= t.span) return static_cast<int32_t>(InRange ? t.f >> 32 : t.f / ONE);
    return at(i, ring);
  }

 private:
  static constexpr int32_t STEP_LIMIT = int32_t{1} << 15;
  static constexpr int32_t VERTEX_LIMIT = int32_t{1} << 30;
  static constexpr int64_t ONE = int64_t{1} << 32;
  // 2^-16 in units of 2^-32.
  static constexpr uint32_t MARGIN = uint32_t{1} << 16;

  // Set for vertices 1 to n by the constructor.
  struct Track {
    int64_t f;        // F, in units of 2^-32
    int64_t step;     // Q, the same way
    uint32_t margin;  // the least distance of F from an integer, in 2^-32
    uint32_t span;    // 2^32 - 2 * margin, or all ones for margin 0
  };

  // d / ring_count * 2^32 to the nearest integer (halves away from zero),
  // for |d| and ring_count below 2^15: integers of at most 49 bits.
  static int64_t rounded_step(int32_t d, int32_t ring_count) {
    const uint64_t magnitude = static_cast<uint64_t>(d < 0 ? -int64_t{d} : d);
    const uint64_t count = static_cast<uint64_t>(ring_count);
    const int64_t step = static_cast<int64_t>(((magnitude << 33) + count) / (2 * count));
    return d < 0 ? -step : step;
  }

  int32_t ring_count_;
  bool in_range_;
  uint32_t have_step_ = 0;  // bit i: step_[i] is computed
  int32_t vertex_[MAX_POLYGON_VERTICES + 1];
  int32_t offset_[MAX_POLYGON_VERTICES + 1];  // v - c
  // q, made by at() when first needed; a polygon's rings mostly need none.
  union StepSlot {
    StepSlot() {}
    Extended q;
  };
  static_assert(std::is_trivially_destructible_v<Extended>);
  StepSlot step_[MAX_POLYGON_VERTICES + 1];
  Track track_[MAX_POLYGON_VERTICES + 1];
};

}  // namespace kmf2pl
