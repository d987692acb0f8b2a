// One command line assembled piece by piece: the general way to write a
// line, for the records that send a few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "commands/line_cursor.h"
#include "commands/number.h"

namespace kmf2pl {

inline constexpr size_t COMMAND_BUFFER_SIZE = 2048;

// One command line under assembly, written in place into the space the
// output channel lends it.  Pieces are appended in order; end_line adds
// CR LF.  A piece that would not fit is dropped, so the space is never
// overrun.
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
    if (capacity_ - size_ >= MAX_NUMBER_CHARS) size_ = end_of(cursor().number(v));
    return *this;
  }
  // x "," y
  CommandBuffer& point(int32_t x, int32_t y) {
    if (capacity_ - size_ >= 2 * MAX_NUMBER_CHARS + 1) size_ = end_of(cursor().point(x, y));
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

 private:
  // The rest of the line's space, for the fast writers; what they store
  // past it falls in the lender's slack.
  LineCursor cursor() { return LineCursor(data_ + size_, capacity_ - size_); }
  size_t end_of(const LineCursor& c) const { return static_cast<size_t>(c.get() - data_); }

  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace kmf2pl
