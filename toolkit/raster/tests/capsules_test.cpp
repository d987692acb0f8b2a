// The capsule painter against cairo's own strokes of the same polylines.
#include "raster/capsules.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "raster/plot_ops.h"
#include "raster/replay.h"

namespace dxygl {
namespace {

constexpr int SIZE = 240;
constexpr double SCALE = 10;  // pixels a millimetre: 24 mm across

// The batch drawn on a white image, by cairo (ARGB32) or by the capsule
// painter (RGB24); the pixels as 0xRRGGBB.
std::vector<uint32_t> render(const OpBatch& batch, cairo_format_t format) {
  cairo_surface_t* image = cairo_image_surface_create(format, SIZE, SIZE);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  prepare_sheet_context(cr, 0, SIZE / SCALE, SCALE);
  Replay replay(cr, -HUGE_VAL, HUGE_VAL);
  replay.play(batch);
  replay.end();
  cairo_surface_flush(image);
  std::vector<uint32_t> pixels;
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  for (int y = 0; y < SIZE; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < SIZE; ++x) pixels.push_back(row[x] & 0xFFFFFF);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return pixels;
}

struct Difference {
  int largest = 0;  // of a channel, 0 to 255
  double mean = 0;  // over the pixels that either inks
  int inked = 0;
  int lone = 0;     // inked more than half by one, not at all by the other
};

// How far a pixel is from white, 0 to 255.
int ink_of(uint32_t pixel) {
  return 255 - std::min({pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF});
}

Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Difference d;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == 0xFFFFFF && b[i] == 0xFFFFFF) continue;
    ++d.inked;
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    d.largest = std::max(d.largest, worst);
    sum += worst;
    const int ink_a = ink_of(a[i]);
    const int ink_b = ink_of(b[i]);
    d.lone += (ink_a == 0 && ink_b > 64) || (ink_b == 0 && ink_a > 64);
  }
  d.mean = d.inked > 0 ? sum / d.inked : 0;
  return d;
}

OpBatch random_polylines(uint64_t seed, double width_mm, int steps, double step_mm, std::vector<double> dash_mm = {}) {
  OpRecorder recorder;
  recorder.set_pen({{20, 40, 160}, width_mm, std::move(dash_mm)});
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
  };
  for (int line = 0; line < 12; ++line) {
    SheetPoint p{2 + next() * 20, 2 + next() * 20};
    recorder.move_to(p);
    for (int i = 0; i < steps; ++i) {
      p = {std::clamp(p.x + (next() - 0.5) * step_mm, 1.0, 23.0), std::clamp(p.y + (next() - 0.5) * step_mm, 1.0, 23.0)};
      recorder.line_to(p);
    }
  }
  recorder.dot({12, 12});
  return *recorder.take();
}

// Never ink where cairo leaves white, or white where cairo inks; a channel
// apart by a quarter at most, 1 to 6 levels on average, dashed as cairo
// dashes.  cairo strokes the
// batch's polylines as one shape; the painter joins what one pen inks in a
// pixel by the way the edges face, which comes close: where the lines
// cross, where they lie side by side, and where steps shorter than the pen
// is wide reach each pixel several times (a small circle, a dot drawn as
// tiny strokes), whose soft edges lie a little further out.
TEST(Capsules, InkAsCairoDoesForPensOfEveryWidthAndSegmentsOfEveryLength) {
  struct Case {
    double width_mm;
    int steps;
    double step_mm;
    int largest;
    double mean;
    std::vector<double> dash_mm = {};
  };
  const Case cases[] = {
      {0.3, 40, 0.5, 64, 6},      // 3 pixels wide, short steps: text
      {0.3, 4, 12, 64, 4},        // long strokes: hatching
      {0.08, 20, 2, 64, 8},       // narrower than a pixel
      {1.2, 10, 3, 64, 2},        // a broad pen
      {0.5, 200, 0.05, 112, 8},   // steps a tenth of the pen's width
      // Dashes: each a capsule of its own, round at both ends; dots; and
      // dashes shorter than the steps, across the pieces of a polyline.
      {0.3, 40, 0.5, 64, 6, {2.8, 1.2}},
      {0.3, 4, 12, 64, 6, {0.4, 1.6}},
      {0.5, 40, 0.5, 64, 6, {1.2, 0.3, 0.2, 0.3}},
      {0.5, 200, 0.05, 96, 8, {0.3, 0.2}},
  };
  for (const Case& c : cases) {
    const OpBatch batch = random_polylines(7, c.width_mm, c.steps, c.step_mm, c.dash_mm);
    const Difference d = compare(render(batch, CAIRO_FORMAT_ARGB32), render(batch, CAIRO_FORMAT_RGB24));
    SCOPED_TRACE(testing::Message() << "pen " << c.width_mm << " mm, steps of " << c.step_mm << " mm, "
                                    << c.dash_mm.size() << " dash lengths");
    EXPECT_GT(d.inked, 500);
    EXPECT_EQ(d.lone, 0);
    EXPECT_LE(d.largest, c.largest);
    EXPECT_LE(d.mean, c.mean);
  }
}

// Stars of 5 to 13 points, self-crossing or not, some with a hole wound
// the other way, some overlapped by a second star wound the same way; in
// millimetres on the 24 mm sheet.
OpBatch random_fills(uint64_t seed) {
  OpRecorder recorder;
  recorder.set_pen({{160, 20, 40}, 0.3, {}});
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
  };
  for (int shape = 0; shape < 14; ++shape) {
    const double cx = 3 + next() * 18;
    const double cy = 3 + next() * 18;
    const int points = 5 + static_cast<int>(next() * 9);
    const int step = next() < 0.5 ? 1 : 2;  // 2: the star crosses itself
    EXPECT_TRUE(recorder.begin_fill({}));
    for (int contour = 0; contour < 2; ++contour) {
      const double scale = contour == 0 ? 1 : (shape % 2 == 0 ? 0.4 : 0.8);
      const double turn = contour == 1 && shape % 2 == 0 ? -1 : 1;  // a hole, or an overlap
      std::vector<SheetPoint> ring;
      for (int k = 0; k < points; ++k) {
        const double angle = turn * 2 * M_PI * k * step / points + (contour == 1 && shape % 2 == 1 ? 0.4 : 0);
        const double radius = scale * (1 + 2 * next());
        ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
      }
      recorder.fill_contour(ring);
    }
    recorder.end_fill();
  }
  return *recorder.take();
}

// Filled as cairo fills with the nonzero rule: the same pixels, under a
// level apart on average.  Where two edges cross within a pixel, the
// winding that they sum is a little off (up to 40 %) in that pixel.
TEST(Capsules, FillAsCairoDoesWithTheNonzeroRule) {
  const OpBatch batch = random_fills(11);
  const Difference d = compare(render(batch, CAIRO_FORMAT_ARGB32), render(batch, CAIRO_FORMAT_RGB24));
  EXPECT_GT(d.inked, 2000);
  EXPECT_EQ(d.lone, 0);
  EXPECT_LE(d.largest, 112);
  EXPECT_LE(d.mean, 1);
}

}  // namespace
}  // namespace dxygl

namespace dxygl {
namespace {

// The pixels of polylines painted by the capsule painter straight into
// rows of width x height, the points shifted left by `left` pixels.
std::vector<uint32_t> paint_shifted(const std::vector<std::vector<SheetPoint>>& lines, int width, int height,
                                    double left) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFF);
  CapsulePainter painter({pixels.data(), width, width, height});
  painter.set_pen({20, 40, 160}, 2.5);
  for (const std::vector<SheetPoint>& line : lines) {
    std::vector<SheetPoint> shifted;
    for (const SheetPoint p : line) shifted.push_back({p.x - left, p.y});
    painter.polyline(shifted.data(), static_cast<uint32_t>(shifted.size()), false);
    painter.end();
  }
  return pixels;
}

// A stroke that runs past the image's left or right edge is painted as the
// part of it that lies on the image: on a narrow image the same pixels as
// on a wide one that holds it all, to a level.
TEST(Capsules, AStrokeOffTheImageInksWhatLiesOnItAsIfTheImageWereWider) {
  const std::vector<std::vector<SheetPoint>> lines = {
      {{5, 10}, {195, 30}},                  // across the whole width
      {{20, 50}, {70, 45}, {120, 80}},       // into the narrow image from the left
      {{110, 20}, {180, 25}, {185, 90}},     // out of it to the right
      {{60, 60}, {140, 62}, {100, 95}},      // within it
      {{45, 5}, {45.5, 95}},                 // steep, at the left edge
      {{149.7, 95}, {150.2, 5}},             // steep, at the right edge
  };
  const int height = 100;
  const std::vector<uint32_t> wide = paint_shifted(lines, 200, height, 0);
  const std::vector<uint32_t> narrow = paint_shifted(lines, 100, height, 50);
  int inked = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 100; ++x) {
      const uint32_t a = wide[static_cast<size_t>(y) * 200 + x + 50];
      const uint32_t b = narrow[static_cast<size_t>(y) * 100 + x];
      inked += a != 0xFFFFFF;
      for (int shift : {0, 8, 16}) {
        ASSERT_LE(std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)), 1) << "at " << x << ", " << y;
      }
    }
  }
  EXPECT_GT(inked, 1000);
}

// A segment a hair off upright or level, either way round and as part of a
// bend, inks as the upright or level one does: the painter works out each
// row's columns from the segment's slope, which such a segment has hardly
// any of.
TEST(Capsules, ASegmentAHairOffUprightOrLevelInksAsTheUprightOrLevelOneDoes) {
  struct Case {
    std::vector<SheetPoint> exact, nudged;
  };
  const double hair = 1e-7;
  const std::vector<Case> cases = {
      {{{30, 10}, {30, 90}}, {{30, 10}, {30 + hair, 90}}},
      {{{30, 90}, {30, 10}}, {{30, 90}, {30 - hair, 10}}},
      {{{10, 40}, {90, 40}}, {{10, 40}, {90, 40 + hair}}},
      {{{90, 40}, {10, 40}}, {{90, 40}, {10, 40 - hair}}},
      {{{10, 70}, {60, 70}, {60, 20}}, {{10, 70}, {60, 70 + 1e-12}, {60 + 1e-12, 20}}},
      {{{60.5, 30.5}, {60.5, 31}}, {{60.5, 30.5}, {60.5 + hair, 31}}},  // shorter than the pen is wide
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> exact = paint_shifted({c.exact}, 100, 100, 0);
    const std::vector<uint32_t> nudged = paint_shifted({c.nudged}, 100, 100, 0);
    int inked = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
      inked += exact[i] != 0xFFFFFF;
      for (int shift : {0, 8, 16}) {
        ASSERT_LE(std::abs(int(exact[i] >> shift & 0xFF) - int(nudged[i] >> shift & 0xFF)), 1)
            << "from " << c.exact.front().x << ", " << c.exact.front().y << " at " << i % 100 << ", " << i / 100;
      }
    }
    EXPECT_GT(inked, 5);
  }
}


// The pen's line drawn again along itself leaves its shades as they were
// (the edges face alike: the larger share stands) on white as the painter
// keeps it, on white as cairo paints it, and over a trace of another ink
// too faint to see; over another ink that shows, the second line darkens
// the first, as a second stroke of cairo's would.
TEST(Capsules, ALineDrawnTwiceLeavesItsShadesOnWhiteButDarkensOverAnotherInk) {
  struct Case {
    const char* ground_name;
    uint32_t ground;
    bool darkens;
  };
  const Case cases[] = {
      {"white", 0x00FFFFFF, false},
      {"cairo's white", 0xFFFFFFFF, false},
      {"a trace of red", 0x00FFFEFE, false},
      {"pale red", 0x00FFC0C0, true},
  };
  const std::vector<SheetPoint> line = {{10.3, 20.6}, {88.1, 61.2}};
  for (const Case& c : cases) {
    const auto paint = [&](int times) {
      std::vector<uint32_t> pixels(100 * 100, c.ground);
      CapsulePainter painter({pixels.data(), 100, 100, 100});
      painter.set_pen({20, 40, 160}, 2.5);
      for (int i = 0; i < times; ++i) painter.polyline(line.data(), static_cast<uint32_t>(line.size()), false);
      painter.end();
      return pixels;
    };
    const std::vector<uint32_t> once = paint(1);
    const std::vector<uint32_t> twice = paint(2);
    int inked = 0;
    int darker = 0;
    for (size_t i = 0; i < once.size(); ++i) {
      inked += (once[i] & 0xFFFFFF) != (c.ground & 0xFFFFFF);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, int(once[i] >> shift & 0xFF) - int(twice[i] >> shift & 0xFF));
      darker += most >= 8;
      if (!c.darkens) {
        ASSERT_EQ(once[i] & 0xFFFFFF, twice[i] & 0xFFFFFF) << c.ground_name << " at " << i % 100 << ", " << i / 100;
      }
    }
    EXPECT_GT(inked, 300) << c.ground_name;
    if (c.darkens) {
      EXPECT_GT(darker, 100) << c.ground_name;
    }
  }
}

}  // namespace
}  // namespace dxygl
