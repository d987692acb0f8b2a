// Glyph outlines of the fonts module filled in a character cell.
#include <gtest/gtest.h>

#include "fonts/kanji_font.h"
#include "picture.h"
#include "raster/cairo_canvas.h"

namespace dxygl {
namespace {

// A 10 mm cell with its lower left corner at (5, 5) mm on a 20 mm sheet,
// ten pixels a millimetre: the cell is pixels 50 to 150 both ways.
constexpr SheetArea SHEET{0, 0, 20, 20};
constexpr double DPI = 254;
constexpr double CELL_MM = 10;
constexpr int CELL_LO = 50;
constexpr int CELL_HI = 150;

Picture filled(const OutlineGlyph& glyph) {
  TempFile file(".png");
  auto canvas = png_canvas(file, SHEET, DPI);
  if (!canvas) return {};
  canvas->fill_contours(glyph.contours, {CELL_MM, 0, 0, CELL_MM, 5, 5});
  EXPECT_EQ(canvas->finish(), "");
  return read_png(file.path());
}

class GlyphFill : public testing::Test {
 protected:
  void SetUp() override {
    font_ = KanjiFont::find();
    if (!font_) GTEST_SKIP() << "no Japanese font installed (Debian: " << KANJI_FONT_PACKAGE << ")";
  }
  std::optional<KanjiFont> font_;
};

TEST_F(GlyphFill, TwoKanjiGiveDifferentInkInsideTheirCell) {
  const Picture kan = filled(*font_->jis(0x34, 0x41));
  const Picture ji = filled(*font_->jis(0x3B, 0x7A));
  ASSERT_EQ(kan.pixels.size(), 200u * 200u);
  ASSERT_EQ(ji.pixels.size(), kan.pixels.size());
  int kan_ink = 0;
  int ji_ink = 0;
  int differ = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool in_cell = x >= CELL_LO && x < CELL_HI && y >= CELL_LO && y < CELL_HI;
      if (!in_cell) {
        ASSERT_FALSE(kan.inked(x, y) || ji.inked(x, y)) << x << ',' << y;
        continue;
      }
      kan_ink += kan.at(x, y) == BLACK;
      ji_ink += ji.at(x, y) == BLACK;
      differ += (kan.at(x, y) == BLACK) != (ji.at(x, y) == BLACK);
    }
  }
  // Each kanji inks a good share of its cell (a box's outline would ink a
  // few per cent), and a good share differs between them.
  EXPECT_GT(kan_ink, 1500);
  EXPECT_GT(ji_ink, 1000);
  EXPECT_GT(differ, 1000);
}

TEST_F(GlyphFill, AHalfWidthKatakanaStaysInTheLeftHalfOfAFullCell) {
  const Picture a = filled(*font_->katakana(0xB1));
  ASSERT_FALSE(a.pixels.empty());
  int left = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (!a.inked(x, y)) continue;
      ASSERT_LT(x, (CELL_LO + CELL_HI) / 2 + 1) << x << ',' << y;
      ++left;
    }
  }
  EXPECT_GT(left, 500);
}

}  // namespace
}  // namespace dxygl
