#include "fonts/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace dxygl {
namespace {

using Curve = std::function<OutlinePoint(double)>;

// The step count meets the bound exactly for some quadratics: room for the
// last bit of rounding.
constexpr double ROUNDING = 1 + 1e-9;

OutlinePoint lerp(OutlinePoint a, OutlinePoint b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The steps are equal in the curve's parameter: each point of the curve is
// compared with the point at the same parameter on its step.
double largest_stray(const Curve& curve, OutlinePoint from, const Contour& steps) {
  const int n = static_cast<int>(steps.size());
  double worst = 0;
  for (int k = 0; k < n; ++k) {
    const OutlinePoint a = k == 0 ? from : steps[k - 1];
    for (int j = 0; j <= 50; ++j) {
      const double local = j / 50.0;
      const OutlinePoint on_curve = curve((k + local) / n);
      const OutlinePoint on_step = lerp(a, steps[k], local);
      worst = std::max(worst, std::hypot(on_curve.x - on_step.x, on_curve.y - on_step.y));
    }
  }
  return worst;
}

Curve quadratic(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2) {
  return [=](double t) { return lerp(lerp(p0, p1, t), lerp(p1, p2, t), t); };
}

Curve cubic(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3) {
  return [=](double t) {
    return lerp(lerp(lerp(p0, p1, t), lerp(p1, p2, t), t), lerp(lerp(p1, p2, t), lerp(p2, p3, t), t), t);
  };
}

TEST(Flatten, QuadraticsStayWithinTheToleranceAndEndOnTheirEndPoint) {
  struct Case {
    OutlinePoint p0, p1, p2;
  };
  const Case cases[] = {
      {{0, 0}, {0.5, 1}, {1, 0}},      // a tall arch
      {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}},  // a quarter bend
      {{0, 0}, {0.01, 0.01}, {0.02, 0}},     // a tiny one
      {{0, 0}, {1, 1}, {0, 0}},              // turning back on itself
  };
  for (double tolerance : {0.02, OUTLINE_TOLERANCE, 0.0005}) {
    for (const Case& c : cases) {
      Contour out;
      flatten_quadratic(c.p0, c.p1, c.p2, tolerance, out);
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back(), c.p2);
      EXPECT_LE(largest_stray(quadratic(c.p0, c.p1, c.p2), c.p0, out), tolerance * ROUNDING) << out.size() << " steps";
    }
  }
}

TEST(Flatten, CubicsStayWithinTheToleranceAndEndOnTheirEndPoint) {
  struct Case {
    OutlinePoint p0, p1, p2, p3;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0.55}, {0.45, 1}, {1, 1}},  // close to a quarter circle
      {{0, 0}, {1, 1}, {0, 1}, {1, 0}},        // a loop
      {{0, 0}, {0.3, 0.8}, {0.7, -0.8}, {1, 0}},  // an S
  };
  for (double tolerance : {0.02, OUTLINE_TOLERANCE, 0.0005}) {
    for (const Case& c : cases) {
      Contour out;
      flatten_cubic(c.p0, c.p1, c.p2, c.p3, tolerance, out);
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back(), c.p3);
      EXPECT_LE(largest_stray(cubic(c.p0, c.p1, c.p2, c.p3), c.p0, out), tolerance * ROUNDING) << out.size() << " steps";
    }
  }
}

TEST(Flatten, StraightCurvesAreOneStepAndPointsAreAppended) {
  Contour out{{5, 5}};
  flatten_quadratic({0, 0}, {0.5, 0.5}, {1, 1}, OUTLINE_TOLERANCE, out);
  flatten_cubic({1, 1}, {1, 2}, {1, 3}, {1, 4}, OUTLINE_TOLERANCE, out);
  EXPECT_EQ(out, (Contour{{5, 5}, {1, 1}, {1, 4}}));
}

}  // namespace
}  // namespace dxygl
