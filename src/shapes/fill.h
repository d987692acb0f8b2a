// What the filled shapes (circles, boxes, polygons) share: the fill flag, the
// fill condition and the pitch their fills step by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "metafile/command.h"
#include "metafile/conversion.h"
#include "metafile/packed_number.h"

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

// A piece of a fill's command lines that every line of the shape repeats,
// such as ",y," of a box's strokes, formatted once per shape.
struct FillPiece {
  static constexpr size_t CAPACITY = 16;
  char data[CAPACITY] = {};
  size_t size = 0;

  FillPiece& byte(char c) {
    data[size++] = c;
    return *this;
  }
  // The same digits as CommandBuffer::number.
  FillPiece& number(int32_t v) {
    size += format_number(v, data + size);
    return *this;
  }
};

// The command lines of a fill are assembled in place, in the room the
// output channel lends a command line, through a cursor that the put_
// helpers advance.  The longest is a polygon ring's, "D" and 21 points of up
// to 13 characters with 20 commas between; past it the room must keep space
// for a piece copied whole.
inline constexpr size_t FILL_LINE_SIZE = 1 + 21 * 13 + 20 + FillPiece::CAPACITY;
static_assert(FILL_LINE_SIZE <= COMMAND_BUFFER_SIZE);

inline char* begin_fill_line(Conversion& cx) { return line_space(cx); }

inline char* put_byte(char* p, char c) {
  *p = c;
  return p + 1;
}
inline char* put_number(char* p, int32_t v) { return p + format_number(v, p); }
// Copies all of the piece's array and counts only its size.
inline char* put_piece(char* p, const FillPiece& piece) {
  std::memcpy(p, piece.data, FillPiece::CAPACITY);
  return p + piece.size;
}
// Ends the line begun at line with CR LF after end and sends it, as
// send_line does.
inline void send_fill_line(Conversion& cx, char* line, char* end) {
  std::memcpy(end, CRLF.data(), CRLF.size());
  cx.out.commit(static_cast<size_t>(end - line) + CRLF.size());
}

}  // namespace kmf2pl
