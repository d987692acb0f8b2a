// Point records: a KMF record in, the exact plotter stream out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>

#include "numeric/extended.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::cat;
using test::plot;


TEST(Point, SendsDotStroke) {
  struct Case {
    const char* records;
    const char* stream;
  };
  // -Y-2900: x_offset 0, y_offset 500.
  const Case cases[] = {
      {"P,2,100,0,\n", "M40,200\r\nD40,200\r\nD40,200\r\n"},
      {"P,2,101,0,\n", "M40,200\r\nD41,200\r\nD40,200\r\n"},
      // A negative coordinate comes out one higher; the far x has no half step.
      {"P,2,-1000,0,\n", "M-399,200\r\nD-399,200\r\nD-399,200\r\n"},
      {"P,2,-1003,0,\n", "M-400,200\r\nD-400,200\r\nD-400,200\r\n"},
      {"P,2,-3,0,\n", "M0,200\r\nD0,200\r\nD0,200\r\n"},
      {"P,2,0,1000,\n", "M0,-199\r\nD0,-199\r\nD0,-199\r\n"},
      {"P,2,0,501,\n", "M0,0\r\nD0,0\r\nD0,0\r\n"},
      {"V,2,500,0,\nP,2,1000,0,\n", "M600,200\r\nD600,200\r\nD600,200\r\n"},
      // Field 1 + 2 is added in 32 bits: 32769, not -32767.
      {"P,2,32767,0,\n", "M13106,200\r\nD13107,200\r\nD13106,200\r\n"},
      {"P,4,100,0,7,7,\n", "M40,200\r\nD40,200\r\nD40,200\r\n"},
      {"P,0,\n", "M0,200\r\nD0,200\r\nD0,200\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(plot(c.records, {"-Y-2900"}), c.stream) << c.records;
  EXPECT_EQ(plot("P,2,1000,0,\n", {"-Y-2900", "-X50"}), "M600,200\r\nD600,200\r\nD600,200\r\n");
}

TEST(Point, NeverSelectsAPen) {
  // Line colour 0 and fill colour 3 with the pen of colour 7 in the holder:
  // the point is drawn with that pen, and the A record after it finds it still
  // there.
  EXPECT_EQ(plot("I,0,\nO,1,3,\nP,2,100,0,\nA,4,,,7,\n", {"-Y-2900"}),
            "^IN\r\nB40\r\nM40,200\r\nD40,200\r\nD40,200\r\n");
}

TEST(Point, HalfStepAsExtendedPrecision) {
  // dot_x is trunc(plot_x + 0.5) in extended precision, over small and the
  // largest plotter coordinates (-X50000000 puts them near 200000000).
  for (const char* offset : {"-X0", "-X-50000000", "-X50000000"}) {
    std::string records;
    for (int x = -32768; x <= 32767; x += 97) records += cat("P,2,", x, ",0,\n");
    std::istringstream lines(plot(records, {"-Y-2900", offset}));
    const int32_t base = std::stoi(std::string(offset + 2)) * 10;
    std::string move, out, back;
    for (int x = -32768; x <= 32767; x += 97) {
      ASSERT_TRUE(std::getline(lines, move) && std::getline(lines, out) && std::getline(lines, back));
      const int64_t steps = (int64_t{base} + x) * 4 / 10;
      const int64_t dot = (Extended::from_int(steps) + Extended::from_double(0.5)).trunc();
      const auto low16 = [](int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); };
      EXPECT_EQ(move, cat("M", low16(dot), ",200\r")) << offset << " " << x;
    }
  }
}

}  // namespace
}  // namespace kmf2pl
