// The statistics sink measures a stroke, a circle or a character as one run
// of points; its figures must be those of the motions taken one segment at
// a time, to the last bit, for the figures printed and the off-sheet
// warning not to move.
#include "sinks/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "model/outline_font.h"
#include "model/plotter.h"
#include "sinks/fan_out.h"
#include "test_streams.h"

namespace dxygl {
namespace {

// The figures of the motions as MotionSink hands them out, segment by
// segment.
class SegmentFigures : public MotionSink<SegmentFigures> {
 public:
  void travel(Point from, Point to) { up += length(from, to); }
  void lower() { ++strokes; }
  void draw(Point from, Point to, const InkStyle& style) {
    const double d = length(from, to);
    down += d;
    if (style.holder == 0) penless += d;
    ink.add(from);
    ink.add(to);
  }

  double up = 0;
  double down = 0;
  double penless = 0;
  int64_t strokes = 0;
  Bounds ink;

 private:
  static double length(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
  }
};

// Every Japanese character as a triangle, so that characters come with an
// outline as they do with a font installed.
class TriangleFont : public OutlineFont {
 public:
  const OutlineGlyph* outline(PrintedChar) override { return &glyph_; }

 private:
  OutlineGlyph glyph_{{{{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}}}};
};

void expect_same_figures(std::initializer_list<std::string_view> lines, OutlineFont* font) {
  StatisticsSink statistics;
  SegmentFigures segments;
  FanOut both;
  both.add(statistics);
  both.add(segments);
  Plotter plotter(both, 1);
  plotter.use_outline_font(font);
  test::plot_lines(plotter, lines);
  const Statistics& s = statistics.statistics();
  // Exact: the same sums in the same order.
  EXPECT_EQ(s.down_steps, segments.down);
  EXPECT_EQ(s.up_steps, segments.up);
  EXPECT_EQ(s.penless_down_steps, segments.penless);
  EXPECT_EQ(s.strokes, segments.strokes);
  EXPECT_EQ(s.ink.empty, segments.ink.empty);
  EXPECT_EQ(s.ink.min_x, segments.ink.min_x);
  EXPECT_EQ(s.ink.min_y, segments.ink.min_y);
  EXPECT_EQ(s.ink.max_x, segments.ink.max_x);
  EXPECT_EQ(s.ink.max_y, segments.ink.max_y);
}

TEST(StatisticsRuns, AreMeasuredAsTheirSegmentsOneByOne) {
  TriangleFont triangles;
  const std::initializer_list<std::string_view> cases[] = {
      // Strokes of many points, with lengths that no sum gives exactly; one
      // on from the last, a point, a stroke back to where it starts.
      {"M3,7", "D10,1,-4,13,27,-9,0,0", "D5,5", "D5,5", "M1,1", "D1,1", "D1,1,8,3,1,1"},
      // Without a pen: the distance counts twice.
      {"J0", "M-11,3", "D7,19,-23,5", "J1", "D2,2", "J0", "R3,4", "D9,9"},
      // A whole circle, an arc each way, one of its own chord angle, one of
      // no radius.
      {"M100,100", "C0,0,333,0,360", "C50,-20,97,30,200", "C-5,5,41,300,10", "C7,7,211,0,90,7", "C0,0,0,0,360"},
      // Characters: strokes, dots (".", ":", "i"), a box, a blank, turned and
      // slanted, after a fractional move.
      {"S1.37", "M13,29", "PAi.:xQ", "Q1", "^SL0.3", "P!?b", "Q3", "P\x01" "W", "C0,0,50,0,90", "PKo"},
      // Japanese text: with the font an outline, whose box strokes count.
      {"S3.5", "M-400,250", "P\x1bK4A0!\x1bH", "J0", "P\x1bK3\"\x1bH"},
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(*lines.begin());
    expect_same_figures(lines, nullptr);
    expect_same_figures(lines, &triangles);
  }
}

}  // namespace
}  // namespace dxygl
