/*
 * Appends numbers and whole command lines to a string the caller owns, without clearing it, so a
 * stream can be built up in one buffer.
 */
#include "command_text.h"

#include <charconv>

namespace dxygl::optimise {

void append_number(std::string& out, int64_t value) {
  // Room enough for any int64_t, whose longest form takes 20 characters with its sign.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void append_number_line(std::string& out, char letter, int64_t value) {
  out += letter;
  append_number(out, value);
  out += LINE_END;
}

void append_point_line(std::string& out, char letter, StepPoint p) {
  out += letter;
  append_number(out, p.x);
  out += ',';
  append_number(out, p.y);
  out += LINE_END;
}

void append_draw_lines(std::string& out, const StepPoint* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // With 13 points, indices 0 and 12 start a line and indices 11 and 12 end one.
    out += i % MAX_POINTS_PER_LINE == 0 ? 'D' : ',';
    append_number(out, points[i].x);
    out += ',';
    append_number(out, points[i].y);
    if (i % MAX_POINTS_PER_LINE == MAX_POINTS_PER_LINE - 1 || i + 1 == count) out += LINE_END;
  }
}

}  // namespace dxygl::optimise
