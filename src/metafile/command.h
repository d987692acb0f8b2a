// Assembling plotter command lines and the helpers every handler shares:
// the number rule, the coordinate transform and the pen selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kmf2pl {

inline constexpr std::string_view CRLF = "\r\n";
inline constexpr size_t COMMAND_BUFFER_SIZE = 2048;

// One command line under assembly.  Pieces are appended in order; send_line
// adds CR LF and hands the line to the output channel whole.  A piece that
// would not fit is dropped, so the buffer is never overrun.
class CommandBuffer {
 public:
  CommandBuffer& text(std::string_view s);
  CommandBuffer& byte(char c);
  // The signed decimal of the low 16 bits of v.
  CommandBuffer& number(int32_t v);
  // x "," y
  CommandBuffer& point(int32_t x, int32_t y) { return number(x).byte(',').number(y); }
  CommandBuffer& comma() { return byte(','); }

  std::string_view view() const { return std::string_view(data_, size_); }
  void clear() { size_ = 0; }
  size_t size() const { return size_; }

 private:
  char data_[COMMAND_BUFFER_SIZE];
  size_t size_ = 0;
};

// Writes the decimal of the low 16 bits of v, signed, into out (at least 6
// bytes); returns the count written.
size_t format_number(int32_t v, char* out);

struct Conversion;

// Starts a new command line in the conversion's command buffer.
CommandBuffer& begin_line(Conversion& cx);
// Ends the line under assembly with CR LF and sends it.
void send_line(Conversion& cx);

// Metafile point to plotter steps, with the offsets and the view origin.
int32_t plot_x(const Conversion& cx, int32_t x);
int32_t plot_y(const Conversion& cx, int32_t y);

// True when colour c has a pen holder (0 to 7) and another colour's pen is
// in the holder, that is when select_pen(c) would send a pen line.
bool pen_change_needed(const Conversion& cx, int32_t c);
// Sends the pen line for c when pen_change_needed(c); returns whether it did.
// A colour without a holder selects nothing and leaves pen_colour alone.
bool select_pen(Conversion& cx, int32_t c);

}  // namespace kmf2pl
