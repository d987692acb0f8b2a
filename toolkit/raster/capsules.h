// Solid strokes of a round pen painted straight into an image's pixels.
//
// cairo's anti-aliased scan conversion costs some 5 µs a short segment
// (measured in bench/canvas_bench), which makes a large plot's PNG take
// minutes; this painter does the same strokes in a fraction of that.  A
// pixel's ink is its centre's distance from the pen's path: full within
// the pen's radius less half a pixel, none beyond the radius plus half a
// pixel, in proportion between: the area of the pixel that a straight edge
// at that distance would cover.  Each pixel of a polyline is inked by one
// of its segments only, with two exceptions that cairo would ink once:
// where consecutive segments overlap on the inside of a bend, and where a
// segment is shorter than the pen is wide.  A dashed line comes as its
// dashes (Replay walks the pattern).  Fills are painted here too, by the
// area each edge covers of each pixel.
//
// Ink on the same ink is one shape, as a pen's lines are on paper and the
// strokes of one path are in an SVG: where a pixel already shows the pen's
// ink over white, the two shares are joined as two straight edges through
// the pixel would be, by the directions in which they face (kept for every
// pixel): edges facing the same way (a line drawn twice, a bold stroke, a
// curve's short steps) cover the larger share; edges facing each other
// (the lines of a hatched fill side by side) cover both shares together,
// so that the fill is solid; between, in proportion.  Over another ink a
// stroke is laid as cairo lays it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "raster/plot_ops.h"

namespace dxygl {

// The rows of a cairo RGB24 image (or of a band of one): 0xSSRRGGBB words.
// A capsule painter keeps in the top byte, which cairo leaves unused, what
// share of ink a pixel that shows one ink over white shows (SS), and 0 in
// any other; so the rows start white as WHITE_PIXEL, and their readers
// take the colour from the low three bytes.
inline constexpr uint32_t WHITE_PIXEL = 0x00FFFFFF;

struct PixelRows {
  uint32_t* data = nullptr;
  int stride = 0;  // in words
  int width = 0;
  int height = 0;
};

class CapsulePainter {
 public:
  explicit CapsulePainter(PixelRows rows);

  // Ink and pen width in pixels for what comes next; ends the polyline.
  void set_pen(Rgb ink, double width_px);
  // A polyline in pixel coordinates (x right, y down).  `continues`: it
  // goes on from where the last one ended, as the next piece of one
  // polyline does.
  void polyline(const SheetPoint* points, uint32_t count, bool continues);
  // A disc of the pen's width; ends the polyline.
  void dot(SheetPoint p);
  // Paints the end of the last polyline.
  void end();
  // Fills closed contours (pixel coordinates; each a range of points) with
  // the nonzero winding rule, a pixel's ink the share of it that they cover,
  // as cairo fills a path; ends the polyline.
  void fill(std::span<const SheetPoint> points, std::span<const OpBatch::Range> contours);

 private:
  void segment(SheetPoint a, SheetPoint b);
  // Adds an edge's signed share of each pixel it passes to area_, whose
  // rows are area_width_ wide and start at the image's row area_top_ and
  // column area_left_.
  void accumulate(SheetPoint a, SheetPoint b);
  void round_end(SheetPoint centre, double dx, double dy);
  // How much of a pixel whose centre lies this far from the path is ink.
  double cover_at(double distance) const;
  // Inks the pixel by cover; facing() is the way its edge faces (a unit
  // vector away from the path, packed), which faced keeps.
  template <class Facing>
  void ink(uint32_t& pixel, uint16_t& faced, double cover, Facing facing);

  PixelRows rows_;
  std::vector<uint16_t> facing_;  // each pixel's, by row; 0: not known
  // A fill's accumulated areas, over the rows and columns it reaches.
  std::vector<float> area_;
  int area_width_ = 0;
  int area_top_ = 0;
  int area_left_ = 0;
  // The pixel that shows each share of one ink over white (0 to 256): its
  // colour, and the share in its top byte below 256; the ink itself at 256.
  struct Shades {
    explicit Shades(uint32_t ink_colour);
    uint32_t ink = 0;
    std::array<uint32_t, 257> shown{};
  };
  // A plot's pens take turns: the shades of the last few inks are kept.
  static constexpr size_t KEPT_SHADES = 8;
  const Shades& shades_of(uint32_t ink);

  uint32_t ink_ = 0;
  const Shades* shades_ = nullptr;  // of ink_
  std::vector<Shades> kept_shades_;
  size_t next_kept_ = 0;  // the one replaced next once all are in use
  double radius_ = 0;  // the pen's, plus the half pixel where its edge fades
  double peak_ = 1;    // a pen narrower than a pixel never inks one fully

  // The polyline being painted.
  bool open_ = false;
  bool has_direction_ = false;  // some segment of it has length
  SheetPoint last_;             // where it ends so far
  SheetPoint from_;             // the start of its last segment with length
};

}  // namespace dxygl
