// Assembling plotter command lines: the number rule and the command buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "commands/number.h"
#include "numeric/int_arith.h"

namespace kmf2pl {

inline constexpr std::string_view CRLF = "\r\n";
inline constexpr size_t COMMAND_BUFFER_SIZE = 2048;
// The longest number sent: "-32768".
inline constexpr size_t MAX_NUMBER_CHARS = 6;

// Writes the decimal of m, at most 32768, into out (at least 5 bytes), no
// leading zeros; returns the count.
inline size_t format_magnitude(uint32_t m, char* out) {
  if (m >= 10000) {
    const uint32_t first = m / 10000;
    *out = static_cast<char>('0' + first);
    std::memcpy(out + 1, detail::FOUR_DIGITS[m - first * 10000].digits, 4);
    return 5;
  }
  const size_t count = detail::DIGIT_COUNT[m];
  // Four bytes from the digits' start: those past the number belong to the
  // next entry and fall within the room the caller keeps.
  std::memcpy(out, detail::FOUR_DIGITS[m].digits + (4 - count), 4);
  return count;
}

// Writes the signed decimal of the low 16 bits of v into out (at least
// MAX_NUMBER_CHARS bytes), no "+" and no leading zeros; returns the count.
inline size_t format_number(int32_t v, char* out) {
  const int32_t n = low16(v);
  if (n < 0) {
    *out = '-';
    return 1 + format_magnitude(static_cast<uint32_t>(-n), out + 1);
  }
  return format_magnitude(static_cast<uint32_t>(n), out);
}

// Writes x "," y at out (at least 2 * MAX_NUMBER_CHARS + 1 bytes, and the
// room format_magnitude keeps); returns the end.
inline char* put_point(char* out, int32_t x, int32_t y) {
  out += format_number(x, out);
  *out++ = ',';
  return out + format_number(y, out);
}

// One command line under assembly, written in place into the space the
// output channel lends it.  Pieces are appended in order; send_line adds
// CR LF and hands the line over whole.  A piece that would not fit is
// dropped, so the space is never overrun.
class CommandBuffer {
 public:
  void start(char* data, size_t capacity) {
    data_ = data;
    capacity_ = capacity;
    size_ = 0;
  }

  CommandBuffer& text(std::string_view s) {
    if (s.size() <= capacity_ - size_) {
      std::memcpy(data_ + size_, s.data(), s.size());
      size_ += s.size();
    }
    return *this;
  }
  CommandBuffer& byte(char c) {
    if (size_ < capacity_) data_[size_++] = c;
    return *this;
  }
  CommandBuffer& number(int32_t v) {
    if (capacity_ - size_ >= MAX_NUMBER_CHARS) size_ += format_number(v, data_ + size_);
    return *this;
  }
  // x "," y
  CommandBuffer& point(int32_t x, int32_t y) {
    if (capacity_ - size_ >= 2 * MAX_NUMBER_CHARS + 1) size_ = static_cast<size_t>(put_point(data_ + size_, x, y) - data_);
    return *this;
  }
  CommandBuffer& comma() { return byte(','); }

  // Appends CR LF, for which the lender keeps room beyond the capacity, and
  // returns the size of the whole line.
  size_t end_line() {
    data_[size_++] = '\r';
    data_[size_++] = '\n';
    return size_;
  }

  std::string_view view() const { return std::string_view(data_, size_); }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace kmf2pl
