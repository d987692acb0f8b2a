#include <gtest/gtest.h>

#include <cmath>

#include "model/plotter.h"
#include "test_streams.h"

namespace dxygl {
namespace {

using test::Motion;
using test::plot_lines;
using test::RecordingSink;

void expect_point(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(Plotter, MovesAndDrawsAsTheCommandsSay) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"M400,400", "D800,400,800,800", "R10,-20", "D0,0", "H"});
  const std::vector<Motion>& m = sink.motions;
  ASSERT_EQ(m.size(), 6u);
  EXPECT_FALSE(m[0].down);
  expect_point(m[0].to, 400, 400);
  EXPECT_TRUE(m[1].down);
  expect_point(m[1].from, 400, 400);
  expect_point(m[1].to, 800, 400);
  expect_point(m[2].to, 800, 800);
  EXPECT_FALSE(m[3].down);
  expect_point(m[3].to, 810, 780);
  EXPECT_TRUE(m[4].down);
  expect_point(m[4].from, 810, 780);
  EXPECT_FALSE(m[5].down);
  expect_point(m[5].to, 0, 0);
  EXPECT_FALSE(plotter.state().pen_down);
}

TEST(Plotter, DrawsWithTheSelectedPenAndLineType) {
  RecordingSink sink;
  Plotter plotter(sink, 8);
  plot_lines(plotter, {"D1,1", "J3", "B20", "L-2", "D2,2", "L0", "J0", "D3,3"});
  const std::vector<Motion>& m = sink.motions;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].style, (InkStyle{8, 0, DEFAULT_LINE_SCALE}));
  EXPECT_EQ(m[1].style, (InkStyle{3, -2, 20}));
  EXPECT_EQ(m[2].style, (InkStyle{0, 0, 20}));
}

TEST(Plotter, InitialiseResetsTheModesButKeepsPenAndPlace) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"J4", "M100,200", "L-3", "B10", "S7.5", "Q1", "^SL0.2", "^IN"});
  const PlotterState& s = plotter.state();
  EXPECT_EQ(s.holder, 4);
  expect_point(s.pen, 100, 200);
  EXPECT_EQ(s.line_type, 0);
  EXPECT_EQ(s.line_scale, DEFAULT_LINE_SCALE);
  EXPECT_EQ(s.char_size_mm, DEFAULT_CHAR_SIZE_MM);
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(s.slant, 0);
}

TEST(Plotter, DirectionIsTakenInQuarterTurns) {
  const std::pair<const char*, int> cases[] = {{"Q0", 0}, {"Q1", 1}, {"Q3", 3}, {"Q4", 0}, {"Q-1", 3}, {"Q90", 2}};
  for (const auto& [line, direction] : cases) {
    RecordingSink sink;
    Plotter plotter(sink, 1);
    plot_lines(plotter, {line});
    EXPECT_EQ(plotter.state().direction, direction) << line;
  }
}

std::vector<Point> drawn_points(const std::vector<Motion>& motions) {
  std::vector<Point> points;
  for (const Motion& m : motions) {
    if (!m.down) continue;
    // Where the pen went down somewhere else, its first point too.
    if (points.empty() || points.back().x != m.from.x || points.back().y != m.from.y) points.push_back(m.from);
    points.push_back(m.to);
  }
  return points;
}

TEST(Plotter, WholeCircleStartsAtZeroDegreesAndCloses) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"C2000,2000,400,0,360"});
  ASSERT_FALSE(sink.motions.empty());
  EXPECT_FALSE(sink.motions[0].down);
  expect_point(sink.motions[0].to, 2400, 2000);
  const std::vector<Point> points = drawn_points(sink.motions);
  ASSERT_EQ(points.size(), 360u / DEFAULT_CHORD_DEGREES + 1);
  for (const Point& p : points) EXPECT_NEAR(std::hypot(p.x - 2000, p.y - 2000), 400, 1e-9);
  // Counterclockwise: a quarter of the way round is straight above the centre.
  expect_point(points[points.size() / 4], 2000, 2400);
  expect_point(points.back(), 2400, 2000);
  expect_point(plotter.state().pen, 2400, 2000);
  EXPECT_FALSE(plotter.state().pen_down);
}

TEST(Plotter, ArcsRunFromStartToEndAngleInChords) {
  struct ArcCase {
    const char* line;
    std::vector<Point> points;
  };
  const double h = 100 * std::sqrt(0.5);
  const ArcCase cases[] = {
      {"C0,0,100,0,90,45", {{100, 0}, {h, h}, {0, 100}}},
      {"C0,0,100,90,0,45", {{0, 100}, {h, h}, {100, 0}}},
      {"C0,0,-100,0,90,90", {{-100, 0}, {0, -100}}},
      {"C10,10,0,0,360,180", {{10, 10}, {10, 10}, {10, 10}}},
      {"C0,0,100,45,45", {{h, h}, {h, h}}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.line);
    RecordingSink sink;
    Plotter plotter(sink, 1);
    plot_lines(plotter, {c.line});
    const std::vector<Point> points = drawn_points(sink.motions);
    ASSERT_EQ(points.size(), c.points.size());
    for (size_t i = 0; i < points.size(); ++i) expect_point(points[i], c.points[i].x, c.points[i].y);
  }
}

TEST(Plotter, SweepsOfMoreThanATurnDrawOneTurn) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"C0,0,100,0,720"});
  EXPECT_EQ(drawn_points(sink.motions).size(), 360u / DEFAULT_CHORD_DEGREES + 1);
}

// "I" is one stroke from the cap height down to the baseline at the middle
// of the cell.  A size of 2.1 mm makes the cell 84 steps and a font unit 4 steps.
TEST(Plotter, CharacterCellIsTurnedByTheDirectionAndShearedByTheSlant) {
  struct CellCase {
    const char* direction;
    const char* slant;
    Point top;
    Point bottom;
    Point next_cell;
  };
  const CellCase cases[] = {
      {"Q0", "^SL0", {1042, 1084}, {1042, 1000}, {1084, 1000}},
      {"Q1", "^SL0", {916, 1042}, {1000, 1042}, {1000, 1084}},
      {"Q2", "^SL0", {958, 916}, {958, 1000}, {916, 1000}},
      {"Q3", "^SL0", {1084, 958}, {1000, 958}, {1000, 916}},
      {"Q0", "^SL0.5", {1084, 1084}, {1042, 1000}, {1084, 1000}},
      {"Q1", "^SL0.5", {916, 1084}, {1000, 1042}, {1000, 1084}},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + c.slant);
    RecordingSink sink;
    Plotter plotter(sink, 1);
    plot_lines(plotter, {"S2.10", c.direction, c.slant, "M1000,1000", "PI"});
    const std::vector<Point> points = drawn_points(sink.motions);
    ASSERT_EQ(points.size(), 2u);
    expect_point(points[0], c.top.x, c.top.y);
    expect_point(points[1], c.bottom.x, c.bottom.y);
    expect_point(plotter.state().pen, c.next_cell.x, c.next_cell.y);
    EXPECT_FALSE(plotter.state().pen_down);
  }
}

TEST(Plotter, CharactersAreDrawnSolidAndEachInTheNextCell) {
  RecordingSink sink;
  Plotter plotter(sink, 2);
  plot_lines(plotter, {"L-1", "S2.10", "M0,0", "PLI"});
  const std::vector<Point> points = drawn_points(sink.motions);
  // "L": down the stem, along the baseline; "I" one cell further on.
  ASSERT_EQ(points.size(), 5u);
  expect_point(points[0], 18, 84);
  expect_point(points[1], 18, 0);
  expect_point(points[2], 66, 0);
  expect_point(points[3], 84 + 42, 84);
  expect_point(points[4], 84 + 42, 0);
  for (const Motion& m : sink.motions) {
    if (m.down) {
      EXPECT_EQ(m.style.line_type, 0);
    }
  }
  EXPECT_EQ(sink.shapes, (std::vector<CharacterShape>{CharacterShape::glyph, CharacterShape::glyph}));
}

TEST(Plotter, KanjiWithoutAGlyphIsABoxInsideItsCell) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"S2.50", "M0,0", "P\x1bK4A;z\x1bH"});
  const std::vector<Point> points = drawn_points(sink.motions);
  ASSERT_EQ(points.size(), 10u);
  const Point first_box[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}};
  for (size_t i = 0; i < 5; ++i) expect_point(points[i], first_box[i].x, first_box[i].y);
  expect_point(points[5], 110, 10);
  expect_point(plotter.state().pen, 200, 0);
  EXPECT_EQ(sink.shapes, (std::vector<CharacterShape>{CharacterShape::box, CharacterShape::box}));
}

TEST(Plotter, ControlCharacterDrawsNothingButTakesItsCell) {
  RecordingSink sink;
  Plotter plotter(sink, 1);
  plot_lines(plotter, {"S2.50", "M0,0", "P\r", "P"});
  EXPECT_TRUE(drawn_points(sink.motions).empty());
  expect_point(plotter.state().pen, 100, 0);
  EXPECT_EQ(sink.shapes, (std::vector<CharacterShape>{CharacterShape::blank}));
}

}  // namespace
}  // namespace dxygl
