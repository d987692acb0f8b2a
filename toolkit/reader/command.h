// One DXY-GL command line, parsed into its kind and its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/units.h"

namespace dxygl {

enum class CommandKind : uint8_t {
  empty,          // CR LF alone
  initialise,     // ^IN
  line_scale,     // B n: length of one dash pattern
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
};

struct PrintedChar {
  uint16_t code = 0;   // a byte, or a JIS X 0208 code (row byte * 256 + column byte)
  bool kanji = false;  // code is a JIS X 0208 code
  auto operator<=>(const PrintedChar&) const = default;
};

// Reused from line to line, so that its vectors keep their storage.
struct Command {
  CommandKind kind = CommandKind::empty;
  std::vector<int32_t> numbers;   // the integers in order; pairs for M, R and D
  double value = 0;               // S: the size in mm; ^SL: the tangent
  std::vector<PrintedChar> text;  // P: the characters in order
};

// Bytes as a message shows them: printable ASCII as itself, any other byte
// as \xNN.
std::string shown_bytes(std::string_view bytes);

// Parses one line without its CR LF.  On failure returns false and sets
// error to a message that names the fault (the caller adds the line number).
bool parse_command(std::string_view line, Command& command, std::string& error);
// The same; on failure ran_out tells whether all that is wrong is that the
// line ends before its command does (a number, a pair, an ESC H still to
// come), as where a stream was cut off in the middle of a command.
bool parse_command(std::string_view line, Command& command, std::string& error, bool& ran_out);

}  // namespace dxygl
