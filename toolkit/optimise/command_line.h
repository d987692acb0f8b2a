// One DXY-GL command line, cut into its kind and its arguments.  A line that
// is not one of the commands below, or whose arguments are out of their
// range, is "unknown": the optimiser keeps such lines where they are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dxygl::optimise {

enum class LineKind : uint8_t {
  empty,          // CR LF alone
  initialise,     // ^IN
  line_scale,     // B n
  home,           // H
  line_type,      // L n
  select_pen,     // J n
  move,           // M x,y[,x,y...]
  relative_move,  // R dx,dy[,dx,dy...]
  draw,           // D x,y[,x,y...]
  circle,         // C cx,cy,r,start,end[,chord]
  char_size,      // S n.nn, in mm
  direction,      // Q n, quarter turns
  slant,          // ^SL t, as a tangent
  print,          // P text, with ESC K ... ESC H around two-byte JIS codes
  unknown,
};

inline constexpr int32_t MAX_HOLDER = 8;
inline constexpr int32_t MAX_LINE_TYPE = 6;

// Reused from line to line, so that its vector keeps its storage.
struct CommandLine {
  LineKind kind = LineKind::empty;
  std::vector<int32_t> numbers;  // in order; pairs for M, R and D
  double value = 0;              // S: the size in mm; ^SL: the tangent
  std::string_view argument;     // S, ^SL: the number as written; P: the text
};

// Cuts line (without its CR LF); the views point into line.
void read_command_line(std::string_view line, CommandLine& command);

// One printed character: a byte, or a JIS X 0208 code (row * 256 + column).
struct PrintedChar {
  uint16_t code = 0;
  bool kanji = false;
};

// Calls visit(PrintedChar) for each character of a print's text.  False when
// the text is malformed (an odd Kanji byte, a byte outside the JIS rows, a
// Kanji run not closed by ESC H).
template <typename Visit>
bool for_each_printed_char(std::string_view text, Visit&& visit) {
  constexpr char ESC = '\x1b';
  auto jis_byte = [](char c) { return c >= 0x21 && c <= 0x7E; };
  bool kanji = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ESC && i + 1 < text.size() && (text[i + 1] == 'K' || text[i + 1] == 'H')) {
      kanji = text[i + 1] == 'K';
      i += 2;
      continue;
    }
    if (!kanji) {
      visit(PrintedChar{static_cast<unsigned char>(text[i]), false});
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || !jis_byte(text[i]) || !jis_byte(text[i + 1])) return false;
    const auto high = static_cast<uint16_t>(static_cast<unsigned char>(text[i]) << 8);
    visit(PrintedChar{static_cast<uint16_t>(high | static_cast<unsigned char>(text[i + 1])), true});
    i += 2;
  }
  return !kanji;
}

}  // namespace dxygl::optimise
