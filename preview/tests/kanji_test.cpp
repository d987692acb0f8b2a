// Japanese text in the preview: JIS X 0208 characters and half-width
// katakana drawn as their glyphs from the machine's Japanese font, filled,
// in the cells that the plotter gives them; boxes and one warning without
// a font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "run_support.h"

namespace dxyview {
namespace {

using test::crlf_lines;
using test::run;

struct StepPoint {
  double x, y;
};
using Outline = std::vector<std::vector<StepPoint>>;

// The contours of the filled paths of an SVG document, in plotter steps:
// each an absolute "M", then "l" and relative points, closed by "z".
Outline filled_contours(const std::string& svg) {
  Outline contours;
  for (size_t at = 0; (at = svg.find("<path fill=\"", at)) != std::string::npos; ++at) {
    const size_t d = svg.find(" d=\"", at) + 4;
    const std::string data = svg.substr(d, svg.find('"', d) - d);
    const char* p = data.c_str();
    char op = 0;
    while (*p != '\0') {
      if (*p == 'M' || *p == 'l' || *p == 'z') op = *p++;
      if (op == 'z') continue;
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      const double y = std::strtod(end, &end);
      EXPECT_NE(end, p) << data;
      if (end == p) return contours;
      p = end;
      if (op == 'M') {
        contours.emplace_back();
        contours.back().push_back({x, y});
      } else {
        const StepPoint last = contours.back().back();
        contours.back().push_back({last.x + x, last.y + y});
      }
    }
  }
  return contours;
}

// The cell's own coordinates of a point, in cells: u along the writing, v
// across it, the slant undone.
struct CellCoordinates {
  StepPoint origin;
  int direction;
  double slant;
  double cell_steps;

  StepPoint of(StepPoint p) const {
    const double dx = p.x - origin.x;
    const double dy = p.y - origin.y;
    const double ax = direction == 0 ? 1 : direction == 2 ? -1 : 0;
    const double ay = direction == 1 ? 1 : direction == 3 ? -1 : 0;
    const double v = -dx * ay + dy * ax;
    const double su = dx * ax + dy * ay;
    return {(su - slant * v) / cell_steps, v / cell_steps};
  }
};

// How far a glyph reaches in its cell, in cells.
struct Extent {
  double lo_u = 1e9, lo_v = 1e9, hi_u = -1e9, hi_v = -1e9;
};

Extent extent_of(const Outline& glyph) {
  Extent e;
  for (const auto& contour : glyph) {
    for (const StepPoint c : contour) {
      e.lo_u = std::min(e.lo_u, c.x), e.hi_u = std::max(e.hi_u, c.x);
      e.lo_v = std::min(e.lo_v, c.y), e.hi_v = std::max(e.hi_v, c.y);
    }
  }
  return e;
}

// Inside the cell, and over most of it, where the box would be.
void expect_where_the_box_would_be(const Outline& glyph) {
  const Extent e = extent_of(glyph);
  EXPECT_GE(e.lo_u, 0);
  EXPECT_GE(e.lo_v, 0);
  EXPECT_LE(e.hi_u, 1);
  EXPECT_LE(e.hi_v, 1);
  EXPECT_GT(e.hi_u - e.lo_u, 0.7);
  EXPECT_GT(e.hi_v - e.lo_v, 0.7);
}

// The contours whose points lie in cell k of a row starting at the cell's
// coordinates, as points of the cell.
Outline in_cell(const Outline& all, CellCoordinates cell, int k) {
  cell.origin.x += (cell.direction == 0 ? 1 : cell.direction == 2 ? -1 : 0) * k * cell.cell_steps;
  cell.origin.y += (cell.direction == 1 ? 1 : cell.direction == 3 ? -1 : 0) * k * cell.cell_steps;
  Outline found;
  for (const auto& contour : all) {
    const StepPoint first = cell.of(contour.front());
    if (first.x < 0 || first.x > 1 || first.y < 0 || first.y > 1) continue;
    found.emplace_back();
    for (const StepPoint p : contour) found.back().push_back(cell.of(p));
  }
  return found;
}

bool same_outline(const Outline& a, const Outline& b, double tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); ++k) {
      if (std::abs(a[i][k].x - b[i][k].x) > tolerance || std::abs(a[i][k].y - b[i][k].y) > tolerance) return false;
    }
  }
  return true;
}

size_t point_count(const Outline& o) {
  size_t n = 0;
  for (const auto& c : o) n += c.size();
  return n;
}

class KanjiGlyphs : public testing::Test {
 protected:
  void SetUp() override {
    if (find_installed_kanji_font() == nullptr) {
      GTEST_SKIP() << "no Japanese font to draw with (Debian: fonts-ipafont-gothic, and FreeType and "
                      "fontconfig when dxyview is built)";
    }
  }
};

// "漢", "字", "漢" in 10 mm cells of 400 steps from (400, 400).
constexpr std::string_view KAN = "4A";
constexpr std::string_view JI = ";z";

TEST_F(KanjiGlyphs, TwoKanjiGiveDifferentFilledOutlinesInsideTheirCellsAndOneKanjiTheSame) {
  const std::string text = "P\x1bK" + std::string(KAN) + std::string(JI) + std::string(KAN) + "\x1bH";
  const test::RunResult r = run({}, crlf_lines({"J3", "S10", "M400,400", text}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("<path fill=\"#ff0000\" d=\"M"), std::string::npos);
  const Outline all = filled_contours(r.out);
  const CellCoordinates row{{400, 400}, 0, 0, 400};
  const Outline kan = in_cell(all, row, 0);
  const Outline ji = in_cell(all, row, 1);
  const Outline kan_again = in_cell(all, row, 2);
  EXPECT_EQ(kan.size() + ji.size() + kan_again.size(), all.size());
  EXPECT_GT(point_count(kan), 20u);
  EXPECT_GT(point_count(ji), 20u);
  EXPECT_FALSE(same_outline(kan, ji, 0.01));
  // Written to a tenth of a step: 0.00025 of a 400-step cell.
  EXPECT_TRUE(same_outline(kan, kan_again, 0.0003));
  expect_where_the_box_would_be(kan);
  expect_where_the_box_would_be(ji);
  // The glyphs, not the boxes: no stroked path at all.
  EXPECT_EQ(r.out.find("<path stroke="), std::string::npos);
}

TEST_F(KanjiGlyphs, ATurnedAndSlantedCellHoldsTheGlyphWhereTheBoxWouldBe) {
  struct CellCase {
    int direction;
    const char* slant;
  };
  const CellCase cases[] = {{0, "0.5"}, {1, "0"}, {1, "-0.3"}, {2, "0.2"}, {3, "1"}};
  for (const CellCase& c : cases) {
    SCOPED_TRACE("Q" + std::to_string(c.direction) + " ^SL" + c.slant);
    const std::string q = "Q" + std::to_string(c.direction);
    const std::string slant = std::string("^SL") + c.slant;
    const std::string text = "P\x1bK" + std::string(KAN) + "\x1bH";
    const test::RunResult r = run({}, crlf_lines({"S5", q, slant, "M4000,4000", text}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Outline all = filled_contours(r.out);
    const Outline glyph = in_cell(all, {{4000, 4000}, c.direction, std::atof(c.slant), 200}, 0);
    ASSERT_EQ(glyph.size(), all.size());
    expect_where_the_box_would_be(glyph);
  }
}

TEST_F(KanjiGlyphs, HalfWidthKatakanaAreTheirGlyphsCentredInTheirCells) {
  // "ｱ", "ｶ", "ｱ" in 10 mm cells.
  const test::RunResult r = run({}, crlf_lines({"S10", "M400,400", "P\xb1\xb6\xb1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Outline all = filled_contours(r.out);
  const CellCoordinates row{{400, 400}, 0, 0, 400};
  const Outline a = in_cell(all, row, 0);
  const Outline ka = in_cell(all, row, 1);
  ASSERT_GT(point_count(a), 10u);
  ASSERT_GT(point_count(ka), 10u);
  EXPECT_FALSE(same_outline(a, ka, 0.01));
  EXPECT_TRUE(same_outline(a, in_cell(all, row, 2), 0.0003));
  for (const Outline* glyph : {&a, &ka}) {
    const Extent e = extent_of(*glyph);
    // A half-width glyph widened by half again: within the middle three
    // quarters of the cell, about its centre.
    EXPECT_GE(e.lo_u, 0.125);
    EXPECT_LE(e.hi_u, 0.875);
    EXPECT_NEAR((e.lo_u + e.hi_u) / 2, 0.5, 0.1);
    EXPECT_GT(e.hi_v - e.lo_v, 0.5);
  }
}

TEST_F(KanjiGlyphs, TheFiguresCountTheGlyphsAndOtherwiseStayAsWithoutAFont) {
  const std::string stream = crlf_lines({"J1", "M0,0", "PAb", "P\x1bK4A\x1bH\xb1"});
  const test::RunResult with = run({"--stats"}, stream);
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.out.find("characters: 4 (0 without a glyph)\n"), std::string::npos) << with.out;
  const test::RunResult without = run({"--stats"}, stream, {.find_kanji_font = [] { return nullptr; }});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_NE(without.out.find("characters: 4 (2 without a glyph)\n"), std::string::npos) << without.out;
  std::string rest = with.out;
  rest.replace(rest.find("(0 without"), 10, "(2 without");
  EXPECT_EQ(rest, without.out);
}

TEST(KanjiWithoutAFont, BoxesAndOneWarningForTheWholeRun) {
  int lookups = 0;
  const RunEnvironment no_font{.find_kanji_font = [&lookups] {
    ++lookups;
    return std::unique_ptr<dxygl::OutlineFont>();
  }};
  const std::string stream = crlf_lines({"S2.50", "M0,0", "P\x1bK4A\x1bH", "P\xb1", "M0,400", "P\x1bK;z4A\x1bH"});
  const test::RunResult r = run({}, stream, no_font);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, no_kanji_font_warning() + "\n");
  EXPECT_EQ(lookups, 1);
#if DXYVIEW_KANJI_FONTS
  EXPECT_NE(r.err.find("(install fonts-ipafont-gothic)"), std::string::npos);
#else
  EXPECT_NE(r.err.find("built without FreeType and fontconfig"), std::string::npos);
#endif
  // Four boxes a tenth of the cell inside it, in one stroked path.
  const std::vector<std::string> paths = test::path_data(r.out);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].substr(0, 41), "M10 10L90 10L90 90L10 90L10 10M110 10L190");
  EXPECT_EQ(r.out.find("<path fill="), std::string::npos);

  // A stream without Japanese text never looks for the font.
  lookups = 0;
  const test::RunResult latin = run({}, crlf_lines({"M0,0", "PAbc"}), no_font);
  EXPECT_EQ(latin.err, "");
  EXPECT_EQ(lookups, 0);
  // Nor does a check, which draws nothing.
  EXPECT_EQ(run({"--check"}, stream, no_font).err, "");
  EXPECT_EQ(lookups, 0);
}

}  // namespace
}  // namespace dxyview
