#include "optimiser.h"

#include <gtest/gtest.h>

#include "drawings.h"
#include "marks.h"

namespace dxygl {
namespace {

using testing::lines;
using testing::mode;
using testing::optimised;

TEST(Optimiser, RandomDrawingsDrawTheSameInBothModes) {
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    testing::DrawingShape shape;
    shape.plots = 1 + static_cast<int>(seed % 3);
    const std::string plain = testing::random_drawing(seed, shape);
    for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
      const std::string out = optimised(plain, mode(m));
      const DrawingComparison same = compare_drawings(plain, out);
      ASSERT_TRUE(same.same) << "seed " << seed << " mode " << static_cast<int>(m) << "\n"
                             << same.report << "\n--- plain\n"
                             << plain << "\n--- optimised\n"
                             << out;
    }
  }
}

}  // namespace
}  // namespace dxygl
