/*
 * Feeds short plotter streams to dxyview --stats and compares the printed report with figures
 * worked out by hand. The first three tests share SMALL_STREAM and vary only the speeds and times,
 * so a change to that stream alters their expected numbers together. The others build their own
 * streams for wrapped coordinates, sheet fit and character counts. Coordinates are plotter steps,
 * 40 to the millimetre.
 */
#include <gtest/gtest.h>

#include "run_support.h"

namespace dxyview {
namespace {

using test::crlf_lines;
using test::run;

// Pens 8 (before the first J), 1 and 2; a square's two sides drawn, then a
// line up the y axis, then home.
const std::string SMALL_STREAM =
    crlf_lines({"^IN", "B40", "J1", "M400,400", "D800,400,800,800", "J2", "J2", "M0,0", "D0,400", "", "H"});

// J1 replaces pen 8 and the first J2 replaces pen 1; the second J2 is a selection but no change,
// hence 3 selections and 2 changes. Pen down covers 400 + 400 + 400 steps, which is 30 mm.
TEST(Statistics, FiguresOfASmallStream) {
  const test::RunResult r = run({"--stats"}, SMALL_STREAM);
  ASSERT_EQ(r.status, 0) << r.err;
  // Pen up: 565.69 steps to the square, 1131.37 back to the origin, 400 home:
  // 52.43 mm.  Time: 30 / 180 + 52.43 / 420 + 2 pen changes * 3 + 2 strokes * 0.1.
  EXPECT_EQ(r.out,
            "commands: 10\n"
            "empty lines: 1\n"
            "pen selections: 3\n"
            "pen changes: 2\n"
            "pen strokes: 2\n"
            "pen-down distance: 30 mm\n"
            "pen-up distance: 52.43 mm\n"
            "bounding box: 0 0 to 20 20 mm (20 x 20 mm)\n"
            "characters: 0 (0 without a glyph)\n"
            "numbers that look wrapped at 16 bits: none\n"
            "estimated time: 6.5 s (0:00:06) at 180 mm/s pen down, 420 mm/s pen up, 3 s a pen change, "
            "0.1 s a stroke\n");
  EXPECT_EQ(r.err, "");
}

TEST(Statistics, SpeedsSetTheEstimate) {
  // Options are given both as two arguments and joined by "=", so both spellings are covered.
  const test::RunResult r = run({"--stats", "--down-speed", "10", "--up-speed=52.4264", "--pen-change", "0",
                                 "--stroke-time", "1.5"},
                                SMALL_STREAM);
  ASSERT_EQ(r.status, 0) << r.err;
  // 3 s down, 1 s up, 3 s for the strokes.
  EXPECT_NE(r.out.find("estimated time: 7 s (0:00:07) at 10 mm/s pen down, 52.43 mm/s pen up, 0 s a pen change, "
                       "1.5 s a stroke\n"),
            std::string::npos)
      << r.out;
}

// Speeds far beyond any plotter's give figures, not a crash.
TEST(Statistics, AbsurdSpeedsStillGiveAnEstimate) {
  // Travel time shrinks to practically nothing, leaving 2 pen changes * 3 s + 2 strokes * 0.1 s =
  // 6.2 s.
  const test::RunResult fast = run({"--stats", "--down-speed", "1e300", "--up-speed=1e300"}, SMALL_STREAM);
  ASSERT_EQ(fast.status, 0) << fast.err;
  EXPECT_NE(fast.out.find("estimated time: 6.2 s (0:00:06) at 1e+300 mm/s pen down, 1e+300 mm/s pen up,"),
            std::string::npos)
      << fast.out;
  // 30 mm at 1e-300 mm/s is 3e+301 s, far too long for an hours, minutes and seconds figure, so
  // the report words it instead.
  const test::RunResult slow = run({"--stats", "--down-speed", "1e-300"}, SMALL_STREAM);
  ASSERT_EQ(slow.status, 0) << slow.err;
  EXPECT_NE(slow.out.find("estimated time: 3e+301 s (more than 31 million years) at 0 mm/s pen down"),
            std::string::npos)
      << slow.out;
}

TEST(Statistics, FlagsPointsThatLookWrappedAt16Bits) {
  const test::RunResult r =
      run({"--stats"}, crlf_lines({"M30000,100", "D-25000,5", "D1,2,-30000,3,-24576,1", "D24575,-24575",
                                   "C0,0,30000,0,360", "R24576,0"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("numbers that look wrapped at 16 bits: 6 points on 5 lines (1, 2, 3, 5, 6)\n"),
            std::string::npos)
      << r.out;
}

TEST(Statistics, ListsTheFirstTenLinesOfWrappedNumbers) {
  std::string stream;
  // The same point repeated counts every time; only the list of line numbers is cut short, not the
  // totals.
  for (int i = 0; i < 12; ++i) stream += "M-30000,0\r\n";
  const test::RunResult r = run({"--stats"}, stream);
  EXPECT_NE(r.out.find("12 points on 12 lines (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...)\n"), std::string::npos) << r.out;
}

TEST(Statistics, TellsWhetherTheDrawingFitsTheNamedSheet) {
  // 210 x 297 mm is 8400 x 11880 steps, so this line ends exactly on the sheet's corner and still
  // fits. The second stream goes one step beyond the right edge.
  const test::RunResult fits = run({"--stats", "--paper", "A4"}, crlf_lines({"M0,0", "D8400,11880"}));
  EXPECT_NE(fits.out.find("sheet: A4 portrait 210 x 297 mm, the drawing fits\n"), std::string::npos) << fits.out;
  const test::RunResult off = run({"--stats", "--paper", "A4"}, crlf_lines({"M0,0", "D8401,100"}));
  EXPECT_NE(off.out.find("the drawing runs off the sheet\n"), std::string::npos) << off.out;
}

TEST(Statistics, CountsCharactersAndDrawingWithoutAPen) {
  // Without a Japanese font the kanji has no glyph (with one, see kanji_test).
  const RunEnvironment no_font{.find_kanji_font = [] { return nullptr; }};
  // The 400 steps drawn under J0 are the 10 mm without a pen. "Ab" and one kanji make 3
  // characters, and only the kanji lacks a glyph.
  const test::RunResult r =
      run({"--stats"}, crlf_lines({"J0", "M0,0", "D400,0", "J1", "PAb", "P\x1bK4A\x1bH"}), no_font);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, no_kanji_font_warning() + "\n");
  EXPECT_NE(r.out.find("pen-down distance without a pen: 10 mm\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("characters: 3 (1 without a glyph)\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace dxyview
