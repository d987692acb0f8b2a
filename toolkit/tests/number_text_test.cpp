#include <gtest/gtest.h>

#include <tuple>

#include "base/number_text.h"

namespace dxygl {
namespace {

TEST(AppendNumber, RoundsAndDropsTrailingZeros) {
  const std::tuple<double, int, const char*> cases[] = {
      {0, 2, "0"},          {12, 2, "12"},       {12.5, 2, "12.5"},   {-3.025, 3, "-3.025"},
      {70.7106, 2, "70.71"}, {-0.001, 2, "0"},    {0.05, 2, "0.05"},   {1e-17, 2, "0"},
      {-32768, 2, "-32768"}, {2.999, 2, "3"},     {0.1, 3, "0.1"},    {-0.0, 1, "0"},
      {70.71, 1, "70.7"},
  };
  for (const auto& [value, decimals, text] : cases) {
    std::string out;
    append_number(out, value, decimals);
    EXPECT_EQ(out, text) << value;
  }
}

}  // namespace
}  // namespace dxygl
