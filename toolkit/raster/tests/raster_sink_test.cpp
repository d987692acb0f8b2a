#include "raster/raster_sink.h"

#include <gtest/gtest.h>

#include <cmath>

#include "picture.h"
#include "tests/test_streams.h"

namespace dxygl {
namespace {

// Ten pixels a millimetre, 400 steps.
constexpr double DPI = 254;
constexpr double PX_PER_MM = 10;

// A 20 x 20 mm sheet from the origin; pixel (x, y) shows steps
// (x * 4 + 2, 800 - y * 4 - 2) at its centre.
SheetView square_view() {
  SheetView view;
  view.paper = Sheet{"square", 20, 20};
  view.inks = inks_for(PenTable{}, 0.3);
  return view;
}

Picture drawn(const SheetView& view, std::initializer_list<std::string_view> lines) {
  ExtentSink extent(view);
  TempFile file(".png");
  auto canvas = png_canvas(file, sheet_area(extent.sheet()), DPI);
  if (!canvas) return {};
  RasterSink sink(*canvas, view);
  Plotter plotter(sink, 1);
  test::plot_lines(plotter, lines);
  EXPECT_EQ(sink.finish(), "");
  return read_png(file.path());
}

// Pixel of a point in steps.
int px(double steps) { return static_cast<int>(std::floor(steps * MM_PER_STEP * PX_PER_MM)); }
int py(double steps) { return 200 - 1 - px(steps); }

TEST(RasterSink, ColoursAreTheViewsHexInks) {
  const std::pair<std::string_view, Rgb> cases[] = {
      {"#0000ff", {0, 0, 255}}, {"#E0c000", {224, 192, 0}}, {"#c8c8c8", {200, 200, 200}},
      {"red", {0, 0, 0}},       {"#12", {0, 0, 0}},         {"#12345g", {0, 0, 0}},
  };
  for (const auto& [text, rgb] : cases) EXPECT_EQ(rgb_of(text), rgb) << text;
}

TEST(RasterSink, APointIsADiscOfThePensWidth) {
  // A stroke to the same place, and the converter's point: out a step and
  // back.
  const Picture picture = drawn(square_view(), {"J1", "M200,200", "D200,200", "M600,600", "D601,600,600,600"});
  ASSERT_EQ(picture.width, 200);
  for (const double at : {200.0, 600.0}) {
    SCOPED_TRACE(at);
    // 0.3 mm across: the centre and a pixel either way inked, two away not.
    for (int d = -1; d <= 1; ++d) {
      EXPECT_TRUE(picture.inked(px(at) + d, py(at))) << d;
      EXPECT_TRUE(picture.inked(px(at), py(at) + d)) << d;
    }
    EXPECT_FALSE(picture.inked(px(at) + 3, py(at)));
    EXPECT_FALSE(picture.inked(px(at), py(at) - 3));
  }
}

TEST(RasterSink, InksAndWidthsComeFromTheView) {
  SheetView view = square_view();
  view.inks[2] = {"#00a000", 1.0};
  const Picture picture = drawn(view, {"J2", "M100,400", "D700,400"});
  EXPECT_EQ(picture.at(100, py(400)), 0x00A000u);
  // 1 mm wide: 5 pixels either side of the line's centre.
  EXPECT_EQ(picture.at(100, py(400) - 4), 0x00A000u);
  EXPECT_EQ(picture.at(100, py(400) + 4), 0x00A000u);
  EXPECT_EQ(picture.at(100, py(400) + 7), WHITE);
}

TEST(RasterSink, DashedLinesLeaveGapsOfTheLineScale) {
  // Line type 1 at a 4 mm pattern: along 15 mm of line, four dashes of, ink and paper.
  const Picture picture = drawn(square_view(), {"J1", "L1", "B40", "M80,400", "D680,400"});
  int inked = 0;
  int runs = 0;
  bool was_inked = false;
  for (int x = px(80); x < px(680); ++x) {
    const bool ink = picture.inked(x, py(400));
    inked += ink;
    runs += ink && !was_inked;
    was_inked = ink;
  }
  EXPECT_EQ(runs, 4);
  EXPECT_GT(inked, 40);
  EXPECT_LT(inked, 140);
}

TEST(RasterSink, NoPenLeavesNoInk) {
  const Picture picture = drawn(square_view(), {"J0", "M100,100", "D700,700", "D700,100"});
  ASSERT_FALSE(picture.pixels.empty());
  EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), WHITE),
            static_cast<std::ptrdiff_t>(picture.pixels.size()));
}

TEST(RasterSink, TheTravelLiesOverTheInkDrawnAfterIt) {
  SheetView view = square_view();
  view.travel = true;
  view.inks[1].width_mm = 1.0;
  // The travel goes up the middle of a pixel column, x = 402, before the black line across it is drawn.
  const Picture picture = drawn(view, {"J1", "M402,40", "M402,760", "M40,400", "D760,400"});
  // On the line, where the dashes cross it: orange on black.
  int orange = 0;
  for (int y = py(400) - 2; y <= py(400) + 2; ++y) orange += picture.at(px(402), y) == 0xFF8000u;
  EXPECT_GT(orange, 0);
  // Without the overlay the line is black there.
  view.travel = false;
  EXPECT_EQ(drawn(view, {"J1", "M402,40", "M402,760", "M40,400", "D760,400"}).at(px(402), py(400)), BLACK);
}

}  // namespace
}  // namespace dxygl
