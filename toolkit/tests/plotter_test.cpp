#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

// One plotter keeps the directions of the last arc's chords for the next:
// arcs in turn that share some of start, sweep and chord count, and repeat,
// give exactly the points that each gives on a plotter of its own.
TEST(Plotter, AnArcDrawsTheSamePointsWhateverArcCameBefore) {
  const std::vector<std::string> lines = {"C0,0,100,0,90,45", "C5,7,100,0,90,45", "C0,0,300,0,90,30",
                                          "C0,0,100,0,360",   "C9,9,50,0,360",    "C0,0,100,90,0,45",
                                          "C0,0,100,0,90,45", "C0,0,70,10,100",   "C0,0,70,10,100,7"};
  RecordingSink together;
  Plotter one(together, 1);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    together.motions.clear();
    plot_lines(one, {line});
    RecordingSink alone;
    Plotter fresh(alone, 1);
    plot_lines(fresh, {line});
    const std::vector<Point> points = drawn_points(together.motions);
    const std::vector<Point> expected = drawn_points(alone.motions);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, expected[i].x) << i;
      EXPECT_EQ(points[i].y, expected[i].y) << i;
    }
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

// An outline font of two made-up glyphs: a full-width square and a
// half-width bar; it counts how often it is asked.
class TwoGlyphFont : public OutlineFont {
 public:
  TwoGlyphFont() {
    square_.contours = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    bar_.contours = {{{0.1, 0.2}, {0.4, 0.2}, {0.4, 0.8}, {0.1, 0.8}}};
    bar_.advance = 0.5;
  }
  const OutlineGlyph* outline(PrintedChar code) override {
    ++asked[code.code];
    if (code.kanji && code.code == 0x3441) return &square_;
    if (!code.kanji && code.code == 0xB1) return &bar_;
    return nullptr;
  }
  std::map<uint16_t, int> asked;

 private:
  OutlineGlyph square_;
  OutlineGlyph bar_;
};

// The outlines and their placements as the plotter hands them over.
struct OutlineSink : RecordingSink {
  void character(const Character& c) override {
    RecordingSink::character(c);
    glyphs.push_back(c.outline);
    placements.push_back(c.placement);
  }
  std::vector<const OutlineGlyph*> glyphs;
  std::vector<OutlinePlacement> placements;
};

void expect_at(const OutlinePlacement& place, OutlinePoint em, double x, double y) {
  SCOPED_TRACE(std::to_string(em.x) + "," + std::to_string(em.y));
  expect_point(place.at(em), x, y);
}

TEST(Plotter, JapaneseTextComesFromTheOutlineFontInItsTurnedAndSlantedCell) {
  TwoGlyphFont font;
  OutlineSink sink;
  Plotter plotter(sink, 1);
  plotter.use_outline_font(&font);
  // 2.5 mm: a cell of 100 steps; a quarter turn and a slant of 0.5.
  plot_lines(plotter, {"S2.50", "Q1", "^SL0.5", "M1000,0", "P\x1bK4A;z\x1bH", "P\xb1" "A\xb2"});
  EXPECT_EQ(sink.shapes, (std::vector<CharacterShape>{CharacterShape::outline, CharacterShape::box,
                                                      CharacterShape::outline, CharacterShape::glyph,
                                                      CharacterShape::box}));
  EXPECT_EQ(font.asked, (std::map<uint16_t, int>{{0x3441, 1}, {0x3B7A, 1}, {0xB1, 1}, {0xB2, 1}}));
  ASSERT_EQ(sink.glyphs.size(), 5u);
  EXPECT_NE(sink.glyphs[0], nullptr);
  EXPECT_EQ(sink.glyphs[1], nullptr);
  // Along the cell is up the sheet, across it to the left; the slant leans
  // the top along: (u, v) lies at (1000 - v, u + 0.5 v).
  const OutlinePlacement& kanji = sink.placements[0];
  expect_at(kanji, {0, 0}, 1000, 0);
  expect_at(kanji, {1, 0}, 1000, 100);
  expect_at(kanji, {0, 1}, 900, 50);
  expect_at(kanji, {1, 1}, 900, 150);
  // The half-width glyph, in the third cell: widened by 1.5 and centred,
  // em 0 to 0.5 spans u 12.5 to 87.5 of the cell.
  const OutlinePlacement& katakana = sink.placements[2];
  expect_at(katakana, {0, 0}, 1000, 212.5);
  expect_at(katakana, {0.5, 0}, 1000, 287.5);
  expect_at(katakana, {0.5, 1}, 900, 337.5);
}

TEST(Plotter, AnOutlineCharacterKeepsTheBoxAsThePensWork) {
  // The figures of a stream do not depend on the font at hand: the pen's
  // motions are the box's, and a sink that draws the outline leaves out
  // their ink but not their travel.
  TwoGlyphFont font;
  RecordingSink without;
  Plotter plain(without, 1);
  plot_lines(plain, {"S2.50", "M0,0", "P\x1bK4A\x1bH"});
  OutlineSink with;
  Plotter drawing(with, 1);
  drawing.use_outline_font(&font);
  plot_lines(drawing, {"S2.50", "M0,0", "P\x1bK4A\x1bH"});
  ASSERT_EQ(with.motions.size(), without.motions.size());
  for (size_t i = 0; i < with.motions.size(); ++i) {
    EXPECT_EQ(with.motions[i].down, without.motions[i].down);
    expect_point(with.motions[i].to, without.motions[i].to.x, without.motions[i].to.y);
  }
  struct Painter : MotionSink<Painter> {
    bool outline(const Character&) { return true; }
    void draw(Point, Point, const InkStyle&) { ++draws; }
    void travel(Point from, Point to) { legs.push_back({from, to}); }
    int draws = 0;
    std::vector<std::pair<Point, Point>> legs;
  } painter;
  Plotter painted(painter, 1);
  painted.use_outline_font(&font);
  plot_lines(painted, {"S2.50", "M0,0", "P\x1bK4A\x1bH"});
  EXPECT_EQ(painter.draws, 0);
  // To the box's corner, and from there to the next cell.
  ASSERT_EQ(painter.legs.size(), 3u);
  expect_point(painter.legs[1].second, 10, 10);
  expect_point(painter.legs[2].first, 10, 10);
  expect_point(painter.legs[2].second, 100, 0);
}

}  // namespace
}  // namespace dxygl
