#include "raster/raster_sink.h"

#include <cstring>

namespace dxygl {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rgb rgb_of(std::string_view colour) {
  if (colour.size() != 7 || colour[0] != '#') return {};
  uint8_t channel[3];
  for (size_t i = 0; i < 3; ++i) {
    const int high = hex_digit(colour[1 + 2 * i]);
    const int low = hex_digit(colour[2 + 2 * i]);
    if (high < 0 || low < 0) return {};
    channel[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return {channel[0], channel[1], channel[2]};
}

RasterSink::RasterSink(CairoCanvas& canvas, const SheetView& view) : canvas_(canvas), show_travel_(view.travel) {
  for (size_t holder = 0; holder <= MAX_HOLDER; ++holder) {
    inks_[holder] = rgb_of(view.inks[holder].colour);
    widths_mm_[holder] = view.inks[holder].width_mm;
  }
}

// A new polyline, as the SVG starts a new path: for another pen or line, or
// after MAX_POLYLINE_POINTS.
void RasterSink::start_polyline(const InkStyle& style) {
  const auto holder = static_cast<size_t>(style.holder);
  dash_mm_.clear();
  if (style.line_scale > 0) {
    for (const double share : dash_pattern(style.line_type)) {
      dash_mm_.push_back(share * style.line_scale * STEPS_PER_LINE_SCALE * MM_PER_STEP);
    }
  }
  canvas_.set_pen(inks_[holder], widths_mm_[holder], dash_mm_);
  drawing_ = true;
  style_ = style;
  polyline_points_ = 0;
}

void RasterSink::draw_other(Point from, Point to, const InkStyle& style) {
  if (!holds_pen(style.holder)) return;
  if (!drawing_ || !(style == style_) || polyline_points_ >= MAX_POLYLINE_POINTS) start_polyline(style);
  if (polyline_points_ == 0 || from != last_) {
    ++polyline_points_;
    // A point: the pen lowered and raised in one place.
    if (from == to) {
      canvas_.dot(on_sheet(to));
    } else {
      canvas_.move_to(on_sheet(from));
    }
  }
  if (from != to) canvas_.line_to(on_sheet(to));
  ++polyline_points_;
  last_ = to;
}

bool RasterSink::outline(const Character& c) {
  if (!holds_pen(c.style.holder)) return true;
  const auto holder = static_cast<size_t>(c.style.holder);
  canvas_.set_pen(inks_[holder], widths_mm_[holder]);
  // The placement's ems to plotter steps, and on to millimetres.
  const OutlinePlacement& p = c.placement;
  canvas_.fill_contours(c.outline->contours, {p.xx * MM_PER_STEP, p.yx * MM_PER_STEP, p.xy * MM_PER_STEP,
                                              p.yy * MM_PER_STEP, p.x0 * MM_PER_STEP, p.y0 * MM_PER_STEP});
  // The next stroke starts a polyline of its own, as the SVG's next path.
  drawing_ = false;
  return true;
}

void RasterSink::keep_leg(Point from, Point to) {
  const Leg leg{from.x, from.y, to.x, to.y};
  travel_.text().append(reinterpret_cast<const char*>(&leg), sizeof leg);
  travel_.settle();
}

void RasterSink::draw_travel() {
  const double dash[] = {TRAVEL_DASH_MM, TRAVEL_DASH_MM};
  canvas_.set_pen(rgb_of(TRAVEL_COLOUR), TRAVEL_WIDTH_MM, dash);
  // The pieces need not end with a leg: what is left waits for the next.
  std::string rest;
  travel_.read_back([&](std::string_view piece) {
    rest.append(piece);
    size_t at = 0;
    for (; at + sizeof(Leg) <= rest.size(); at += sizeof(Leg)) {
      Leg leg;
      std::memcpy(&leg, rest.data() + at, sizeof leg);
      canvas_.move_to(on_sheet({leg.from_x, leg.from_y}));
      canvas_.line_to(on_sheet({leg.to_x, leg.to_y}));
    }
    rest.erase(0, at);
  });
}

std::string RasterSink::finish() {
  if (travel_.failed()) return "cannot keep the travel: writing a temporary file failed";
  if (!travel_.empty()) draw_travel();
  return canvas_.finish();
}

}  // namespace dxygl
