// The cairo painter alone, on synthetic strokes of a plot's kinds: how many
// segments a second it paints into a PNG or a PDF, and its peak memory.
//
//   canvas_bench png|pdf SEGMENTS [DPI [BANDS [near|scattered [OUTPUT]]]]
//
// A3 landscape sheet; the strokes are those of a dense plot: short
// polylines (text and curves: 1 to 2 mm steps, 12 at a time) and hatching
// (single strokes across up to 40 mm), every kind in turn, in eight inks.
// near (the default): each stroke starts within 4 mm of the last, with a
// jump across the sheet every 200 strokes, as a plot's text and fills do;
// scattered: every stroke anywhere, the worst case for the memory caches.
// BANDS 0 (the default): one a processor.  Output to /dev/null unless named.  Prints the segments, the seconds, the
// segments per second and the peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "raster/cairo_canvas.h"

namespace {

using dxygl::SheetPoint;

constexpr double SHEET_W = 420;
constexpr double SHEET_H = 297;
constexpr int POLYLINE_STEPS = 12;
constexpr int STROKES_PER_PEN = 2000;
constexpr int STROKES_PER_JUMP = 200;
constexpr double NEAR_MM = 4;

// A fixed sequence, the same on every run.
struct Lcg {
  uint64_t state = 88172645463325252ull;
  double next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  }
};

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Where the next stroke starts: anywhere, or near the last one.
SheetPoint next_start(Lcg& random, SheetPoint last, bool near, int64_t stroke) {
  if (!near || stroke % STROKES_PER_JUMP == 0 || last.x > SHEET_W - 60 || last.y > SHEET_H - 60 || last.x < 10 ||
      last.y < 10) {
    return {10 + random.next() * (SHEET_W - 60), 10 + random.next() * (SHEET_H - 60)};
  }
  return {last.x + (random.next() - 0.5) * NEAR_MM, last.y + (random.next() - 0.5) * NEAR_MM};
}

// Draws `segments` segments and returns how many were drawn.
int64_t paint(dxygl::CairoCanvas& canvas, int64_t segments, bool near) {
  static constexpr dxygl::Rgb INKS[] = {{0, 0, 0}, {0, 0, 255}, {255, 0, 0}, {255, 0, 255},
                                        {0, 160, 0}, {0, 160, 160}, {180, 160, 0}, {200, 200, 200}};
  Lcg random;
  int64_t drawn = 0;
  SheetPoint start;
  for (int64_t stroke = 0; drawn < segments; ++stroke) {
    if (stroke % STROKES_PER_PEN == 0) canvas.set_pen(INKS[(stroke / STROKES_PER_PEN) % 8], 0.3);
    start = next_start(random, start, near, stroke);
    SheetPoint p = start;
    canvas.move_to(p);
    if (stroke % 2 == 0) {
      for (int i = 0; i < POLYLINE_STEPS && drawn < segments; ++i, ++drawn) {
        p.x += 1 + random.next();
        p.y += random.next() * 2 - 1;
        canvas.line_to(p);
      }
    } else {
      canvas.line_to({p.x + random.next() * 40, p.y + random.next()});
      ++drawn;
    }
  }
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: canvas_bench png|pdf SEGMENTS [DPI [BANDS [near|scattered [OUTPUT]]]]\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int64_t segments = std::atoll(argv[2]);
  const double dpi = argc > 3 ? std::atof(argv[3]) : dxygl::CairoCanvas::DEFAULT_DPI;
  const int bands = argc > 4 ? std::atoi(argv[4]) : 0;
  const bool near = argc <= 5 || std::string(argv[5]) != "scattered";
  const std::string output = argc > 6 ? argv[6] : "/dev/null";
  const dxygl::SheetArea sheet{0, 0, SHEET_W, SHEET_H};
  const long rss_before = peak_rss_kb();
  const auto start = std::chrono::steady_clock::now();
  dxygl::CairoCanvas::Opened opened = kind == "pdf" ? dxygl::CairoCanvas::open_pdf(dxygl::ByteOutput::create(output), sheet)
                                                    : dxygl::CairoCanvas::open_png(dxygl::ByteOutput::create(output), sheet, dpi, bands);
  if (!opened.canvas) {
    std::fprintf(stderr, "canvas_bench: %s\n", opened.error.c_str());
    return 1;
  }
  const int64_t drawn = paint(*opened.canvas, segments, near);
  const auto painted = std::chrono::steady_clock::now();
  const std::string error = opened.canvas->finish();
  const auto end = std::chrono::steady_clock::now();
  if (!error.empty()) {
    std::fprintf(stderr, "canvas_bench: %s\n", error.c_str());
    return 1;
  }
  const double paint_s = std::chrono::duration<double>(painted - start).count();
  const double total_s = std::chrono::duration<double>(end - start).count();
  std::printf("%s %lld segments: painted in %.2f s, written in %.2f s, %.2f M segments/s; peak RSS %.0f MB (%.0f MB before)\n",
              kind.c_str(), static_cast<long long>(drawn), paint_s, total_s - paint_s, drawn / total_s / 1e6,
              peak_rss_kb() / 1024.0, rss_before / 1024.0);
  return 0;
}
