/*
 * Draws small plots on PNG and PDF canvases and judges them by the files that come out. Each test
 * opens a canvas on an output, draws in sheet millimetres and calls finish(), which must succeed
 * before the file is read back. PNGs are then checked pixel by pixel in device coordinates, PDFs
 * by searching their bytes for the page size and for an image. Other tests check the errors
 * reported when a sheet, a resolution or an output cannot be used.
 */
#include "raster/cairo_canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "picture.h"

namespace dxygl {
namespace {

// Ten pixels a millimetre.
constexpr double DPI = 254;
constexpr double PX_PER_MM = 10;

// A 20 x 10 mm area whose lower left corner lies at (100, 50) mm: 200 x 100
// pixels, device x = (x - 100) * 10, device y = (60 - y) * 10.
constexpr SheetArea AREA{100, 50, 20, 10};

// Projects the point onto the line through a and b and clamps the position t to the segment, so
// past either end the distance is to that end point. This gives a stroke with round caps as the
// set of points within half a pen's width. A segment of no length takes t = 0, which avoids
// dividing by zero.
double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TEST(PngCanvas, AStrokeAndADotLeaveInkWhereTheyAreAndNowhereElse) {
  TempFile file(".png");
  auto canvas = png_canvas(file, AREA, DPI);
  ASSERT_TRUE(canvas);
  canvas->set_pen({0, 0, 0}, 1.0);
  canvas->polyline(std::array{SheetPoint{102, 57}, SheetPoint{118, 57}});
  canvas->set_pen({255, 0, 0}, 1.0);
  canvas->dot({110, 53});
  ASSERT_EQ(canvas->finish(), "");

  const Picture picture = read_png(file.path());
  ASSERT_EQ(picture.width, 200);
  ASSERT_EQ(picture.height, 100);
  const double r = 0.5 * PX_PER_MM;  // half the pen's width
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // A pixel is judged by its centre, half a pixel in from its corner.
      const double cx = x + 0.5;
      const double cy = y + 0.5;
      // The stroke from (102, 57) to (118, 57) mm in device units: y = (60 - 57) * 10 = 30. The
      // dot at (110, 53) lands on (100, 70) in the same way.
      const double to_line = distance_to_segment(cx, cy, 20, 30, 180, 30);
      const double to_dot = std::hypot(cx - 100, cy - 70);
      // With r = 5, ink must be solid up to 4 pixels from the centre line and absent from 6 on.
      // The ring between is left unchecked, as anti-aliasing shades it.
      if (to_line <= r - 1) {
        ASSERT_EQ(picture.at(x, y), BLACK) << x << ',' << y;
      } else if (to_dot <= r - 1) {
        ASSERT_EQ(picture.at(x, y), 0xFF0000u) << x << ',' << y;
      } else if (to_line >= r + 1 && to_dot >= r + 1) {
        ASSERT_EQ(picture.at(x, y), WHITE) << x << ',' << y;
      }
    }
  }
}

TEST(PngCanvas, ADotIsAPensWidthAcrossAndAZeroLengthStrokeIsADotToo) {
  TempFile file(".png");
  auto canvas = png_canvas(file, AREA, DPI);
  ASSERT_TRUE(canvas);
  canvas->set_pen({0, 0, 0}, 0.6, std::array{1.0, 1.0});  // dashed: a dot stays solid
  canvas->dot({105, 55});
  canvas->set_pen({0, 0, 0}, 0.6);
  canvas->polyline(std::array{SheetPoint{115, 55}, SheetPoint{115, 55}});
  ASSERT_EQ(canvas->finish(), "");
  const Picture picture = read_png(file.path());
  // The dot at 105 mm and the stroke at 115 mm are centred on device x 50 and 150, both at y 50.
  for (int centre_x : {50, 150}) {
    int across = 0;
    // Counts the inked pixels along one row through the centre, 10 to either side, enough to hold
    // a dot of 6.
    for (int x = centre_x - 10; x < centre_x + 10; ++x) across += picture.inked(x, 50);
    EXPECT_GE(across, 6) << centre_x;  // 0.6 mm
    // Two more than the 6 of the pen's width allow for a partly covered pixel at each end.
    EXPECT_LE(across, 8) << centre_x;
  }
}

TEST(PngCanvas, APenOfNoWidthInksNothing) {
  TempFile file(".png");
  auto canvas = png_canvas(file, AREA, DPI);
  ASSERT_TRUE(canvas);
  // NaN is tried as well because it compares false with everything, so a check for width <= 0
  // alone would let it pass.
  for (double width : {0.0, -1.0, std::nan("")}) {
    canvas->set_pen({0, 0, 0}, width);
    canvas->polyline(std::array{SheetPoint{102, 52}, SheetPoint{118, 58}});
    canvas->dot({110, 55});
  }
  ASSERT_EQ(canvas->finish(), "");
  const Picture picture = read_png(file.path());
  // Without the size check, an empty picture would pass the loop below unexamined.
  ASSERT_EQ(picture.pixels.size(), 200u * 100u);
  for (uint32_t pixel : picture.pixels) ASSERT_EQ(pixel, WHITE);
}

// The pattern goes on across the batches a long polyline is stroked in,
// and starts again with the next polyline.
TEST(PngCanvas, DashesRunOnAcrossBatchesAndStartAgainWithEachPolyline) {
  TempFile file(".png");
  auto canvas = png_canvas(file, AREA, DPI);
  ASSERT_TRUE(canvas);
  canvas->set_pen({0, 0, 0}, 0.2, std::array{1.0, 1.0});
  // Five times the batch size, so that the line cannot fit in one batch.
  const int steps = 5 * OpRecorder::BATCH_SEGMENTS;
  canvas->move_to({101, 57});
  // Each x is worked out from the start, not added up step by step, so rounding does not build up
  // along the line.
  for (int i = 1; i <= steps; ++i) canvas->line_to({101 + 18.0 * i / steps, 57});
  canvas->polyline(std::array{SheetPoint{101.3, 53}, SheetPoint{119, 53}});
  ASSERT_EQ(canvas->finish(), "");
  const Picture picture = read_png(file.path());
  for (int k = 0; k < 9; ++k) {
    // Dash k of the 18 mm line covers 101 + 2k to 102 + 2k mm.
    const int on = static_cast<int>((1.5 + 2 * k) * PX_PER_MM);
    // Both samples lie in the middle of their stretch, clear of the round ends: for k = 0 the dash
    // covers pixels 10 to 20 and the gap 20 to 30, sampled at 15 and 25.
    const int off = static_cast<int>((2.5 + 2 * k) * PX_PER_MM);
    EXPECT_TRUE(picture.inked(on, 30)) << "dash " << k;
    EXPECT_FALSE(picture.inked(off, 30)) << "gap " << k;
  }
  // This line starts at 101.3 mm, pixel 13, so its first dash covers 13 to 23 and its first gap 23
  // to 33, sampled at 18 and 28.
  EXPECT_TRUE(picture.inked(static_cast<int>(1.8 * PX_PER_MM), 70));
  EXPECT_FALSE(picture.inked(static_cast<int>(2.8 * PX_PER_MM), 70));
}

TEST(PngCanvas, FilledContoursFollowThePlacementAndTheNonzeroRule) {
  TempFile file(".png");
  auto canvas = png_canvas(file, AREA, DPI);
  ASSERT_TRUE(canvas);
  // A unit square with a hole the other way round, placed 4 mm wide at
  // (104, 52); a second square with a hole the same way round fills whole.
  const std::vector<std::vector<SheetPoint>> holed{
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}};
  const std::vector<std::vector<SheetPoint>> doubled{
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}};
  // The last two numbers shift and the 4s scale: corner (0, 0) goes to (104, 52) mm and (1, 1) to
  // (108, 56).
  canvas->fill_contours(holed, {4, 0, 0, 4, 104, 52});
  canvas->fill_contours(doubled, {4, 0, 0, 4, 112, 52});
  canvas->fill_contours(holed, {0, 0, 0, 0, 0, 0});  // no area: nothing, and drawing goes on
  canvas->set_pen({0, 0, 0}, 0.5);
  canvas->polyline(std::array{SheetPoint{101, 59}, SheetPoint{119, 59}});
  ASSERT_EQ(canvas->finish(), "");
  const Picture picture = read_png(file.path());
  // Device: the first square spans x 40..80 and y 40..80.
  EXPECT_EQ(picture.at(45, 75), BLACK);
  // The middle of the hole, which spans 50 to 70 both ways: the two contours wind in opposite
  // directions, their sum is 0, and the nonzero rule leaves it unfilled.
  EXPECT_EQ(picture.at(60, 60), WHITE);
  EXPECT_EQ(picture.at(120, 60), BLACK);
  EXPECT_EQ(picture.at(35, 60), WHITE);
  EXPECT_EQ(picture.at(85, 60), WHITE);
  EXPECT_EQ(picture.at(100, 10), BLACK);
}

// A plot of every kind of op, the same on every run: polylines across the
// whole sheet, dots, dashes, fills.
void draw_busy_plot(CairoCanvas& canvas) {
  // A fixed seed, so that each call draws the same plot and two canvases can be compared.
  uint64_t state = 12345;
  auto next = [&] {
    // A linear congruential generator; the unsigned product wraps modulo 2^64, which it relies on.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The upper 53 bits, as many as a double holds exactly, divided by 2^53: from 0 up to but not
    // including 1.
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  };
  const std::array<double, 2> dashes{0.8, 0.4};
  for (int stroke = 0; stroke < 3000; ++stroke) {
    // Six pens in turn, 0.2 to 0.7 mm wide, every other one dashed. The red channel ends at 2500 /
    // 12 = 208, within a byte.
    if (stroke % 500 == 0) {
      canvas.set_pen({static_cast<uint8_t>(stroke / 12), 0, 200}, 0.2 + 0.1 * (stroke / 500),
                     stroke % 1000 == 0 ? std::span<const double>(dashes) : std::span<const double>());
    }
    SheetPoint p{100 + next() * 20, 50 + next() * 10};
    canvas.move_to(p);
    const int steps = stroke % 7 == 0 ? 60 : 3;
    for (int i = 0; i < steps; ++i) {
      // Up to half a millimetre either way on each axis. Nothing holds the walk on the sheet, so
      // some strokes can run over its edge.
      p = {p.x + next() - 0.5, p.y + next() - 0.5};
      canvas.line_to(p);
    }
    if (stroke % 50 == 0) canvas.dot({100 + next() * 20, 50 + next() * 10});
    if (stroke % 300 == 0) {
      const std::vector<std::vector<SheetPoint>> triangle{{{0, 0}, {1, 0}, {0.5, 1}}};
      // The triangle is 2 mm wide and high, so shifts below 18 and 8 mm keep it inside the 20 x 10
      // mm sheet.
      canvas.fill_contours(triangle, {2, 0, 0, 2, 100 + next() * 18, 50 + next() * 8});
    }
  }
}

TEST(PngCanvas, BandsPaintWhatOneBandPaints) {
  Picture pictures[2];
  const int bands[2] = {1, 5};
  for (int i = 0; i < 2; ++i) {
    TempFile file(".png");
    // Twice the usual resolution, 20 pixels a millimetre, makes the picture 400 x 200. Only the
    // number of bands differs between the two runs.
    CairoCanvas::Opened opened = CairoCanvas::open_png(ByteOutput::create(file.path()), AREA, 2 * DPI, bands[i]);
    ASSERT_TRUE(opened.canvas) << opened.error;
    draw_busy_plot(*opened.canvas);
    ASSERT_EQ(opened.canvas->finish(), "");
    pictures[i] = read_png(file.path());
  }
  ASSERT_EQ(pictures[0].pixels.size(), 400u * 200u);
  ASSERT_EQ(pictures[1].pixels.size(), pictures[0].pixels.size());
  // A band strokes only what reaches it, so where strokes overlap the
  // edges of their anti-aliasing may be laid on in other groupings: a tenth
  // of a channel's range apart at most; a band out of place by a row would
  // be a whole channel apart on every edge.
  int inked = 0;
  for (size_t i = 0; i < pictures[0].pixels.size(); ++i) {
    const uint32_t a = pictures[0].pixels[i];
    const uint32_t b = pictures[1].pixels[i];
    inked += a != WHITE;
    for (int shift : {0, 8, 16}) {
      const int ca = static_cast<int>(a >> shift & 0xFF);
      const int cb = static_cast<int>(b >> shift & 0xFF);
      ASSERT_LE(std::abs(ca - cb), 24) << "pixel " << i % 400 << ',' << i / 400;
    }
  }
  // A quarter of the 80000 pixels: two blank pictures would agree as well, so there must be enough
  // ink to compare.
  EXPECT_GT(inked, 20000);
}

TEST(PngCanvas, APictureTooLargeIsRefusedWithTheDpiThatFits) {
  const SheetArea huge{0, 0, 2000, 1500};
  // For this sheet the limit on the pixel count is reached well before the one on the side.
  const double fits = CairoCanvas::largest_dpi(huge);
  EXPECT_GT(fits, 50);
  TempFile file(".png");
  const CairoCanvas::Opened opened = CairoCanvas::open_png(ByteOutput::create(file.path()), huge, 600);
  EXPECT_EQ(opened.canvas, nullptr);
  EXPECT_EQ(opened.error,
            "a PNG of 2000 x 1500 mm at 600 dpi would be 47244 x 35433 pixels, more than can be made "
            "(64 million, 32767 a side); " + std::to_string(static_cast<int>(fits)) + " dpi fits");
  EXPECT_TRUE(CairoCanvas::open_png(ByteOutput::create(file.path()), huge, fits).canvas);
  // One dpi more is refused, so the limit is tight and not merely on the cautious side.
  EXPECT_FALSE(CairoCanvas::open_png(ByteOutput::create(file.path()), huge, fits + 1).canvas);
  // A long narrow strip is held by the side's limit.
  const SheetArea strip{0, 0, 10000, 10};
  // 10000 mm is about 394 inches, so 32767 pixels allow some 83 dpi; at that the picture is only
  // about 33 pixels high, far from the limit on the count.
  const double strip_dpi = CairoCanvas::largest_dpi(strip);
  EXPECT_TRUE(CairoCanvas::open_png(ByteOutput::create(file.path()), strip, strip_dpi).canvas);
  EXPECT_FALSE(CairoCanvas::open_png(ByteOutput::create(file.path()), strip, strip_dpi + 1).canvas);
}

TEST(Canvas, SheetsAndOutputsThatCannotBeUsedAreRefusedWithTheReason) {
  TempFile file(".png");
  struct Case {
    SheetArea area;
    double dpi;
    const char* error;
  };
  const Case cases[] = {
      {{0, 0, 0, 10}, 150, "the sheet has no area to draw"},
      {{0, 0, 10, -1}, 150, "the sheet has no area to draw"},
      {{0, 0, 10, NAN}, 150, "the sheet has no area to draw"},
      {{0, 0, 10, 10}, 0, "a PNG needs a dpi above 0, not 0"},
      {{0, 0, 10, 10}, -5, "a PNG needs a dpi above 0, not -5"},
  };
  // The NaN height must be caught like zero and negative ones, although it is not less than or
  // equal to 0.
  for (const Case& c : cases) {
    const CairoCanvas::Opened opened = CairoCanvas::open_png(ByteOutput::create(file.path()), c.area, c.dpi);
    EXPECT_EQ(opened.canvas, nullptr);
    EXPECT_EQ(opened.error, c.error);
  }
  EXPECT_EQ(CairoCanvas::open_pdf(ByteOutput::create(file.path()), {0, 0, 0, 0}).error,
            "the sheet has no area to draw");
  // An output that could not be created is reported when the canvas is opened, in the output's own
  // words.
  EXPECT_EQ(CairoCanvas::open_pdf(ByteOutput::create("/nonexistent/plot.pdf"), AREA).error,
            "cannot create /nonexistent/plot.pdf: No such file or directory");
  EXPECT_EQ(CairoCanvas::open_png(ByteOutput::create("/nonexistent/plot.png"), AREA, DPI).error,
            "cannot create /nonexistent/plot.png: No such file or directory");
}

TEST(Canvas, AFailedWriteIsReportedByFinish) {
  // On Linux this device opens normally but fails writes for lack of space, so opening succeeds
  // and the error can only come later.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (bool pdf : {false, true}) {
    CairoCanvas::Opened opened = pdf ? CairoCanvas::open_pdf(ByteOutput::create("/dev/full"), AREA)
                                     : CairoCanvas::open_png(ByteOutput::create("/dev/full"), AREA, DPI);
    ASSERT_TRUE(opened.canvas);
    opened.canvas->polyline(std::array{SheetPoint{101, 51}, SheetPoint{119, 59}});
    EXPECT_EQ(opened.canvas->finish(), "cannot write /dev/full: No space left on device") << pdf;
    // A second finish() has its own answer and does not repeat the write error.
    EXPECT_EQ(opened.canvas->finish(), "the picture is already written");
  }
}

// The numbers of the page's /MediaBox, in points.
std::vector<double> media_box(const std::string& pdf) {
  std::vector<double> box;
  const size_t at = pdf.find("/MediaBox [");
  if (at == std::string::npos) return box;
  // Skips the 11 characters of the text searched for, to just after the bracket.
  const char* p = pdf.c_str() + at + 11;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    box.push_back(std::strtod(p, &end));
    // strtod leaves end at p where there is no number; the empty result then fails the caller's
    // check for four.
    if (end == p) return {};
    p = end;
  }
  return box;
}

TEST(PdfCanvas, ThePageIsTheSheetsTrueSize) {
  struct Case {
    SheetArea area;
    double width_pt, height_pt;
  };
  // Points are millimetres / 25.4 * 72, so 210 mm gives 595.28.
  const Case cases[] = {
      {{0, 0, 210, 297}, 595.28, 841.89},    // A4
      {{-5, 20, 297, 210}, 841.89, 595.28},  // A4 landscape, anywhere in the frame
      {{0, 0, 420, 297}, 1190.55, 841.89},   // A3 landscape
  };
  for (const Case& c : cases) {
    TempFile file(".pdf");
    CairoCanvas::Opened opened = CairoCanvas::open_pdf(ByteOutput::create(file.path()), c.area);
    ASSERT_TRUE(opened.canvas) << opened.error;
    opened.canvas->polyline(std::array{SheetPoint{10, 10}, SheetPoint{100, 100}});
    ASSERT_EQ(opened.canvas->finish(), "");
    const std::string pdf = file.bytes();
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    const std::vector<double> box = media_box(pdf);
    ASSERT_EQ(box.size(), 4u);
    // The page starts at 0 even where the area's corner is elsewhere, as at (-5, 20).
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_NEAR(box[2], c.width_pt, 0.01);
    EXPECT_NEAR(box[3], c.height_pt, 0.01);
  }
}

TEST(PdfCanvas, APlotPastTheVectorBudgetBecomesAPictureOfTheSamePage) {
  for (bool large : {false, true}) {
    TempFile file(".pdf");
    // The last argument is the budget: 100 strokes of one segment stay within it, 20000 go past
    // it.
    CairoCanvas::Opened opened = CairoCanvas::open_pdf(ByteOutput::create(file.path()), {0, 0, 210, 297}, 10000);
    ASSERT_TRUE(opened.canvas) << opened.error;
    CairoCanvas& canvas = *opened.canvas;
    const int strokes = large ? 20000 : 100;
    for (int i = 0; i < strokes; ++i) {
      // The remainder keeps x from 10 to 199 mm, on the page however many strokes there are.
      canvas.move_to({10.0 + i % 190, 10});
      canvas.line_to({10.0 + i % 190, 280});
    }
    // Asked before finish(), as the change to a picture has already happened while drawing.
    EXPECT_EQ(canvas.pdf_is_picture(), large);
    ASSERT_EQ(canvas.finish(), "");
    const std::string pdf = file.bytes();
    EXPECT_EQ(pdf.find("/Subtype /Image") != std::string::npos, large);
    const std::vector<double> box = media_box(pdf);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[2], 595.28, 0.01);
    EXPECT_NEAR(box[3], 841.89, 0.01);
  }
}

}  // namespace
}  // namespace dxygl
