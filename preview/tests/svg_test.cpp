#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "model/plotter.h"
#include "run_support.h"
#include "sinks/svg.h"

namespace dxyview {
namespace {

using test::attribute;
using test::crlf_lines;
using test::path_data;
using test::run;

std::string svg_of(std::vector<std::string> args, std::initializer_list<std::string_view> lines) {
  const test::RunResult r = run(std::move(args), crlf_lines(lines));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(SvgWriter, NamedPaperGivesTheSheetInMillimetres) {
  const std::pair<const char*, std::array<const char*, 3>> cases[] = {
      {"A4", {"210mm", "297mm", "0 -297 210 297"}},
      {"a4l", {"297mm", "210mm", "0 -210 297 210"}},
      {"A3-landscape", {"420mm", "297mm", "0 -297 420 297"}},
      {"A3", {"297mm", "420mm", "0 -420 297 420"}},
  };
  for (const auto& [paper, expected] : cases) {
    SCOPED_TRACE(paper);
    const std::string svg = svg_of({"--paper", paper}, {"M400,400", "D800,400"});
    EXPECT_EQ(attribute(svg, "svg", "width"), expected[0]);
    EXPECT_EQ(attribute(svg, "svg", "height"), expected[1]);
    EXPECT_EQ(attribute(svg, "svg", "viewBox"), expected[2]);
  }
}

TEST(SvgWriter, WithoutPaperTheSheetIsTheExtentWithPenWidthAndMargin) {
  // Ink from 400 to 800 steps (10 to 20 mm) on both axes, 0.15 mm of pen
  // beyond it on each side, then the margin.
  const std::string svg = svg_of({}, {"M400,400", "D800,400,800,800"});
  EXPECT_EQ(attribute(svg, "svg", "width"), "20.3mm");
  EXPECT_EQ(attribute(svg, "svg", "viewBox"), "4.85 -25.15 20.3 20.3");
  const std::string narrow = svg_of({"--margin", "0", "-W", "1"}, {"M400,400", "D800,400,800,800"});
  EXPECT_EQ(attribute(narrow, "svg", "viewBox"), "9.5 -20.5 11 11");
  // The y axis turns downwards in the one transform of the drawing.
  EXPECT_EQ(attribute(svg, "g", "transform"), "scale(0.025,-0.025)");
}

TEST(SvgWriter, ConsecutiveStrokesOfOnePenShareOnePath) {
  const std::string svg =
      svg_of({}, {"J1", "M400,400", "D800,400,800,800", "D900,900", "M0,0", "D10,10", "J2", "D20,20", "J2", "D30,30"});
  const std::vector<std::string> paths = path_data(svg);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "M400 400L800 400L800 800L900 900M0 0L10 10");
  EXPECT_EQ(paths[1], "M10 10L20 20L30 30");
}

TEST(SvgWriter, ADotIsAStrokeOfOneStepThatEveryViewerDrawsAsADisc) {
  struct DotCase {
    std::initializer_list<std::string_view> stream;
    const char* data;
  };
  const DotCase cases[] = {
      // The converter's point: the pen down and back where it stands.
      {{"M400,400", "D400,400", "D400,400", "M0,0"}, "M399.5 400L400.5 400"},
      {{"M400,400", "D400,400"}, "M399.5 400L400.5 400"},
      // A new stroke after the dot starts afresh, not from the dot's end.
      {{"M400,400", "D400,400", "D400,400,500,400"}, "M400 400L400 400L400 400L500 400"},
      {{"M400,400", "D400,400", "M400,400", "D500,400"}, "M399.5 400L400.5 400M400 400L500 400"},
      // A line that goes on from where it stands is no dot.
      {{"M0,0", "D100,0", "D100,0"}, "M0 0L100 0L100 0"},
      // A dot with each pen.
      {{"M0,0", "D0,0", "J2", "D0,0"}, "M-0.5 0L0.5 0|M-0.5 0L0.5 0"},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.data);
    std::string joined;
    for (const std::string& d : path_data(svg_of({}, c.stream))) joined += (joined.empty() ? "" : "|") + d;
    EXPECT_EQ(joined, c.data);
  }
}

// One made-up glyph for every Japanese character: a square with a square
// hole, its points a little off the tenths of a step, one of them twice.
class SquareFont : public dxygl::OutlineFont {
 public:
  SquareFont() {
    glyph_.contours = {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}},
                       {{0.3, 0.3}, {0.3, 0.7}, {0.70001, 0.7}, {0.7, 0.3}}};
  }
  const dxygl::OutlineGlyph* outline(dxygl::PrintedChar) override { return &glyph_; }

 private:
  dxygl::OutlineGlyph glyph_;
};

std::string svg_with_font(std::initializer_list<std::string_view> lines) {
  SquareFont font;
  dxygl::SheetView options;
  options.inks = dxygl::inks_for(dxygl::PenTable{}, dxygl::DEFAULT_PEN_WIDTH_MM);
  dxygl::SvgWriter svg(options);
  dxygl::Plotter plotter(svg, 1);
  plotter.use_outline_font(&font);
  dxygl::test::plot_lines(plotter, lines);
  std::ostringstream out;
  EXPECT_TRUE(svg.finish(out));
  return out.str();
}

TEST(SvgWriter, GlyphOutlinesAreFilledPathDataInThePensInk) {
  // 2.5 mm cells of 100 steps: each contour from its first point on,
  // relative, in tenths of a step.
  const std::string svg = svg_with_font({"J2", "S2.50", "M0,0", "P\x1bK4A4A\x1bH", "D0,0,10,0", "J3", "P\xb1"});
  EXPECT_EQ(path_data(svg), (std::vector<std::string>{
                                "M10 10l80 0 0 80 -80 0zM30 30l0 40 40 0 0 -40z"
                                "M110 10l80 0 0 80 -80 0zM130 30l0 40 40 0 0 -40z",
                                "M200 0L0 0L10 0",
                                "M20 10l80 0 0 80 -80 0zM40 30l0 40 40 0 0 -40z"}));
  EXPECT_NE(svg.find("<path fill=\"#0000ff\" d=\"M10 10l"), std::string::npos);
  EXPECT_NE(svg.find("<path fill=\"#ff0000\" d=\"M20 10l"), std::string::npos);
  // No pen, no ink; the sheet takes in the glyphs.
  EXPECT_TRUE(path_data(svg_with_font({"J0", "S2.50", "M0,0", "P\x1bK4A\x1bH"})).empty());
  EXPECT_EQ(attribute(svg_with_font({"S2.50", "M0,0", "P\x1bK4A\x1bH"}), "svg", "viewBox"), "-4.75 -7.25 12 12");
}

TEST(SvgWriter, CircleAndTextPointsKeepATenthOfAStep) {
  const std::string svg = svg_of({}, {"C0,0,100,0,90,45"});
  EXPECT_EQ(path_data(svg), (std::vector<std::string>{"M100 0L70.7 70.7L0 100"}));
}

TEST(SvgWriter, LargePlotIsWrittenWholeInPathsOfBoundedLength) {
  // Far more path data than is kept in memory at once.
  std::string stream = "M100,0\r\n";
  const int segments = 150000;
  for (int i = 1; i <= segments; ++i) {
    stream.append("D").append(std::to_string(i % 30000)).append(",").append(std::to_string(i / 30000)).append("\r\n");
  }
  const test::RunResult r = run({"--travel"}, stream);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> paths = path_data(r.out);
  // The travel overlay comes last: the one move from the origin.
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), "M0 0L100 0");
  paths.pop_back();
  // Each path repeats the last point of the one before as its "M".
  EXPECT_EQ(paths.size(), 76u);
  size_t drawn = 0;
  for (const std::string& d : paths) {
    const auto lines = static_cast<size_t>(std::count(d.begin(), d.end(), 'L'));
    EXPECT_LE(lines + 1, 2000u);
    drawn += lines;
  }
  EXPECT_EQ(drawn, static_cast<size_t>(segments));
  EXPECT_EQ(paths.back().substr(paths.back().size() - 4), "L0 5");
  EXPECT_EQ(r.out.substr(r.out.size() - 12), "</g>\n</svg>\n");
}

TEST(SvgWriter, HoldersShowTheDefaultInksInKmfColourOrder) {
  const char* inks[] = {"#000000", "#0000ff", "#ff0000", "#ff00ff", "#00a000", "#00b0d0", "#e0c000", "#c8c8c8"};
  for (int holder = 1; holder <= 8; ++holder) {
    const std::string pen = std::string("J").append(std::to_string(holder));
    const std::string svg = svg_of({}, {pen, "M0,0", "D10,0"});
    EXPECT_EQ(attribute(svg, "path", "stroke"), inks[holder - 1]) << pen;
    EXPECT_EQ(attribute(svg, "path", "stroke-width"), "12") << pen;
  }
}

TEST(SvgWriter, PenTableAndInksChooseTheColourOfAHolder) {
  struct InkCase {
    std::vector<std::string> args;
    const char* pen;
    const char* colour;
    const char* width;
  };
  const InkCase cases[] = {
      // -C21: colour 0 (black) in holder 2, colour 1 (blue) in holder 1.
      {{"-C21"}, "J1", "#0000ff", "12"},
      {{"-C", "21"}, "J2", "#000000", "12"},
      // Two colours in one holder: it shows the first of them.
      {{"-C33"}, "J3", "#000000", "12"},
      // A holder that the table leaves empty keeps its default ink.
      {{"-C33"}, "J1", "#000000", "12"},
      {{"-W0.5"}, "J4", "#ff00ff", "20"},
      // kmf2pl takes its options in either case, and so does dxyview.
      {{"-c21"}, "J1", "#0000ff", "12"},
      {{"-w", "0.5"}, "J4", "#ff00ff", "20"},
      {{"--width=0.5"}, "J4", "#ff00ff", "20"},
      {{"--ink", "3=#123456:0.5"}, "J3", "#123456", "20"},
      {{"--ink=1=Red,2=#abc"}, "J2", "#aabbcc", "12"},
      {{"--ink", "5=white", "-W", "0.1"}, "J5", "#c8c8c8", "4"},
  };
  for (const InkCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.pen);
    const std::string svg = svg_of(c.args, {c.pen, "M0,0", "D10,0"});
    EXPECT_EQ(attribute(svg, "path", "stroke"), c.colour);
    EXPECT_EQ(attribute(svg, "path", "stroke-width"), c.width);
  }
}

TEST(SvgWriter, DashedLineTypesGetADashArrayFromTheLineScale) {
  // "B40": a pattern of 4 mm, 160 steps.
  const std::string dashed = svg_of({}, {"B40", "L-1", "M0,0", "D1000,0"});
  EXPECT_EQ(attribute(dashed, "path", "stroke-dasharray"), "112 48");
  const std::string dash_dot = svg_of({}, {"B20", "L3", "M0,0", "D1000,0"});
  EXPECT_EQ(attribute(dash_dot, "path", "stroke-dasharray"), "48 12 8 12");
  const std::string solid = svg_of({}, {"L0", "M0,0", "D1000,0"});
  EXPECT_EQ(attribute(solid, "path", "stroke-dasharray"), "");
}

TEST(SvgWriter, NoPenDrawsNothing) {
  const std::string svg = svg_of({}, {"J0", "M0,0", "D1000,0"});
  EXPECT_TRUE(path_data(svg).empty());
}

TEST(SvgWriter, TravelOverlayOnlyWhenAskedFor) {
  const std::initializer_list<std::string_view> lines = {"M400,0", "D500,0", "M0,0", "M0,0"};
  EXPECT_EQ(path_data(svg_of({}, lines)).size(), 1u);
  const std::string svg = svg_of({"--travel"}, lines);
  const std::vector<std::string> paths = path_data(svg);
  ASSERT_EQ(paths.size(), 2u);
  // From the origin to the first point, and back; the move that stays put is left out.
  EXPECT_EQ(paths[1], "M0 0L400 0M500 0L0 0");
  EXPECT_NE(svg.find("stroke-dasharray=\"20\""), std::string::npos);
}

TEST(SvgWriter, EmptyStreamGivesASmallEmptySheet) {
  const std::string svg = svg_of({}, {});
  EXPECT_EQ(attribute(svg, "svg", "viewBox"), "-5 -5 10 10");
  EXPECT_TRUE(path_data(svg).empty());
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace dxyview
