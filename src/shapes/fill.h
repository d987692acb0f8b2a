// What the filled shapes (circles, boxes, polygons) share: the fill flag, the
// fill condition and the pitch their fills step by.
#pragma once

#include <cstdint>

#include "metafile/conversion.h"

namespace kmf2pl {

// The first character of a shape's fill flag field; any other draws nothing.
inline constexpr char FLAG_OUTLINE = '0';
inline constexpr char FLAG_FILLED = '1';

// A filled shape is filled when filling is on and it is not white, or when
// white is filled and it is white.
inline bool fill_condition(const Conversion& cx) {
  const bool white = cx.state.fill_colour == WHITE;
  return (cx.settings.fill_enabled && !white) || (cx.settings.fill_white && white);
}

// With filling off, a filled shape that is not white is outlined instead.
inline bool outline_in_place_of_fill(const Conversion& cx) {
  return !cx.settings.fill_enabled && cx.state.fill_colour != WHITE;
}

// The pitch a fill steps by.  A pen width under 1/34 mm, a negative width or
// -W without a number leaves hatch_pitch at 0 or below, with which no fill
// loop would end; the fills take such a pitch as 1, the finest the plotter
// can draw.
inline int32_t fill_pitch(const Settings& settings) {
  return settings.hatch_pitch < 1 ? 1 : settings.hatch_pitch;
}

// The farthest apart two plotter coordinates of one record can lie: two
// 16-bit fields are at most 65535 units apart, 65535 * 4 / 10 steps.  Points
// farther apart come from offsets so large that plot_x or plot_y wrapped
// between them (or a polygon's vertex sum wrapped); a fill across such a span
// would send hundreds of millions of lines for a shape a few units wide, so
// the fills draw nothing across it.
inline constexpr int64_t MAX_RECORD_SPAN = 26214;

inline bool within_record_span(int64_t distance) {
  return distance >= -MAX_RECORD_SPAN && distance <= MAX_RECORD_SPAN;
}

}  // namespace kmf2pl
