/*
 * Checks the two directions between numbers and text: append_number, which rounds to a given
 * number of decimals, and parse_finite, which accepts a text only if all of it is one finite
 * number.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <utility>

#include "base/number_text.h"

namespace dxygl {
namespace {

TEST(AppendNumber, RoundsAndDropsTrailingZeros) {
  // A value that rounds to zero loses its sign: -0.001 with two decimals is "0", not "-0".
  // Rounding may also carry into the whole part, as 2.999 does to "3".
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

// Values that no drawing has (absurd options give them) still read as
// themselves: a whole number up to 2^63, then the shortest form.
TEST(AppendNumber, WritesHugeAndNonFiniteValuesWhole) {
  const double infinity = std::numeric_limits<double>::infinity();
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself is already
  // 9007199254740992. At 4e15 doubles are 0.5 apart, so that half is exact and must be kept.
  const std::tuple<double, int, const char*> cases[] = {
      {1e17, 2, "100000000000000000"},
      {9007199254740993.0, 3, "9007199254740992"},
      {-9.2e18, 1, "-9200000000000000000"},
      {1e300, 2, "1e+300"},
      {4e15 + 0.5, 6, "4000000000000000.5"},
      {infinity, 1, "inf"},
      {-infinity, 3, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
  };
  for (const auto& [value, decimals, text] : cases) {
    std::string out;
    append_number(out, value, decimals);
    EXPECT_EQ(out, text) << value;
  }
}

TEST(ParseFinite, TakesAWholeFiniteNumber) {
  // 1e400 is well formed but overflows a double, so it fails like "inf". Leading blanks and
  // trailing units fail too.
  const std::pair<const char*, bool> cases[] = {
      {"0.3", true}, {"-2", true}, {"1e300", true}, {"", false}, {"0.3mm", false},
      {"inf", false}, {"-infinity", false}, {"nan", false}, {"1e400", false}, {" 1", false},
  };
  for (const auto& [text, finite] : cases) {
    double value = 0;
    EXPECT_EQ(parse_finite(text, value), finite) << text;
  }
}

}  // namespace
}  // namespace dxygl
