// Writing command lines: numbers in decimal, lines ending in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model.h"

namespace dxygl::optimise {

inline constexpr std::string_view LINE_END = "\r\n";
// Points on one D line that the optimiser writes; the converter's own lines
// hold no more.
inline constexpr size_t MAX_POINTS_PER_LINE = 12;

void append_number(std::string& out, int64_t value);
// "letter n" with its CR LF.
void append_number_line(std::string& out, char letter, int64_t value);
// "M x,y" or "R dx,dy" with its CR LF.
void append_point_line(std::string& out, char letter, StepPoint p);
// The points as D lines of at most MAX_POINTS_PER_LINE points.
void append_draw_lines(std::string& out, const StepPoint* points, size_t count);
// text, and CR LF when terminated.
inline void append_line(std::string& out, std::string_view text, bool terminated = true) {
  out += text;
  if (terminated) out += LINE_END;
}

}  // namespace dxygl::optimise
