// Streams for the optimiser's tests: random drawings of every kind of item,
// and the helpers that run the optimiser over them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "optimiser.h"

namespace dxygl::optimise::testing {

struct DrawingShape {
  int plots = 1;
  int items = 120;  // per plot
  int pens = 4;
  int span = 2000;  // coordinates lie in 0..span, so that ends often meet
  // Lines the optimiser must keep in place or bind together: unknown
  // commands, homing, prints and draws that go on from a print or an arc
  // across attribute lines.
  bool awkward = true;
  // The first plot draws before anything places the pen (from where the pen
  // was found), with a pen taken up first or with the pen found.
  bool found_start = false;
};

// The same seed and shape always give the same stream.
std::string random_drawing(uint64_t seed, const DrawingShape& shape);

// The optimised stream; fails the test when the optimiser fails.
std::string optimised(std::string_view stream, const OptimiseOptions& options, Savings* savings = nullptr);

OptimiseOptions mode(OptimiseMode m);

// "J" lines of each plot, as "J1 J3 | J2" ("|" between plots).
std::string pen_lines(std::string_view stream);

// Lines joined with CR LF, each ending in one.
std::string lines(std::initializer_list<std::string_view> list);

}  // namespace dxygl::optimise::testing
