#include "metafile/command.h"

#include <cstring>

#include "metafile/conversion.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

size_t format_number(int32_t v, char* out) {
  int32_t n = low16(v);
  size_t size = 0;
  uint32_t magnitude = static_cast<uint32_t>(n);
  if (n < 0) {
    out[size++] = '-';
    magnitude = static_cast<uint32_t>(-n);
  }
  char digits[5];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count != 0) out[size++] = digits[--count];
  return size;
}

CommandBuffer& CommandBuffer::text(std::string_view s) {
  if (s.size() <= COMMAND_BUFFER_SIZE - size_) {
    std::memcpy(data_ + size_, s.data(), s.size());
    size_ += s.size();
  }
  return *this;
}

CommandBuffer& CommandBuffer::byte(char c) {
  if (size_ < COMMAND_BUFFER_SIZE) data_[size_++] = c;
  return *this;
}

CommandBuffer& CommandBuffer::number(int32_t v) {
  char digits[8];
  return text(std::string_view(digits, format_number(v, digits)));
}

CommandBuffer& begin_line(Conversion& cx) {
  cx.command_buffer.clear();
  return cx.command_buffer;
}

void send_line(Conversion& cx) {
  cx.command_buffer.text(CRLF);
  cx.out.emit_string(cx.command_buffer.view());
  cx.command_buffer.clear();
}

int32_t plot_x(const Conversion& cx, int32_t x) {
  return to_steps(wrap_add(wrap_add(cx.settings.x_offset, cx.state.view_x), x));
}

int32_t plot_y(const Conversion& cx, int32_t y) {
  return to_steps(wrap_sub(wrap_sub(cx.settings.y_offset, cx.state.view_y), y));
}

namespace {

bool has_pen(int32_t c) { return c >= 0 && c < COLOUR_COUNT; }

}  // namespace

bool pen_change_needed(const Conversion& cx, int32_t c) {
  return has_pen(c) && cx.state.pen_colour != c;
}

bool select_pen(Conversion& cx, int32_t c) {
  if (!pen_change_needed(cx, c)) return false;
  cx.state.pen_colour = c;
  begin_line(cx).byte('J').number(cx.settings.pen_table[static_cast<size_t>(c)]);
  send_line(cx);
  return true;
}

}  // namespace kmf2pl
