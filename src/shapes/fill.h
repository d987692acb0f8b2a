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

// The command lines of a fill are assembled in place, back to back in the
// room the output channel lends, through a cursor that the put_ helpers
// advance.  The longest is a polygon ring's, "D" and 21 points of up to 13
// characters with 20 commas between; past it the room must keep space for a
// piece copied whole, and CR LF.
inline constexpr size_t FILL_LINE_SIZE = 1 + 21 * 13 + 20 + FillPiece::CAPACITY;
static_assert(FILL_LINE_SIZE <= COMMAND_BUFFER_SIZE);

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

// The lines of one fill, sent in batches of a few kilobytes, as send_line
// would send them one by one; to a device each line goes on its own as soon
// as it is made.  Nothing else may be sent while a FillLines lives.
class FillLines {
 public:
  explicit FillLines(Conversion& cx) : cx_(cx), per_line_(cx.out.is_device()) { start(); }
  FillLines(const FillLines&) = delete;
  FillLines& operator=(const FillLines&) = delete;
  ~FillLines() { send(); }

  // Where the next line goes: room for FILL_LINE_SIZE bytes and CR LF.
  char* line() const { return end_; }
  // The line from line() to end is made: ends it with CR LF.
  void made(char* end) {
    std::memcpy(end, CRLF.data(), CRLF.size());
    end_ = end + CRLF.size();
    ++lines_;
    if (end_ > send_after_) {
      send();
      start();
    }
  }

 private:
  static constexpr size_t BATCH_SIZE = 8192;
  static constexpr size_t LINE_ROOM = FILL_LINE_SIZE + CRLF.size();

  void start() {
    data_ = cx_.out.reserve(per_line_ ? LINE_ROOM : BATCH_SIZE);
    end_ = data_;
    lines_ = 0;
    // A device's batch goes after every line, a file's when the next line
    // might not fit.
    send_after_ = per_line_ ? data_ : data_ + (BATCH_SIZE - LINE_ROOM);
  }
  void send() {
    if (end_ != data_) cx_.out.commit_drawing(static_cast<size_t>(end_ - data_), lines_);
  }

  Conversion& cx_;
  const bool per_line_;
  char* data_ = nullptr;
  char* end_ = nullptr;
  int64_t lines_ = 0;
  const char* send_after_ = nullptr;
};

}  // namespace kmf2pl
