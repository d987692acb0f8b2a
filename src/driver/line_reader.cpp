#include "driver/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kmf2pl {

bool LineReader::refill() {
  if (ended_) return false;
  if (fd_ < 0) {
    // Memory input is served in one piece.
    if (memory_.data() == nullptr || pos_ != nullptr) {
      ended_ = true;
      return false;
    }
    pos_ = memory_.data();
    end_ = pos_ + memory_.size();
    if (pos_ == end_) ended_ = true;
    return pos_ != end_;
  }
  for (;;) {
    ssize_t n = ::read(fd_, read_buffer_, READ_SIZE);
    if (n > 0) {
      pos_ = read_buffer_;
      end_ = read_buffer_ + n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

bool LineReader::next_line(std::string_view& line) {
  size_t size = 0;
  while (size < LINE_CHARS) {
    if (pos_ == end_ && !refill()) break;
    // Take the run of bytes up to the next CR, LF or Ctrl-Z in one step.
    const char* p = pos_;
    const size_t room = LINE_CHARS - size;
    const char* limit = end_ - p > static_cast<ptrdiff_t>(room) ? p + room : end_;
    while (p != limit && *p != '\n' && *p != '\r' && *p != CTRL_Z) ++p;
    std::memcpy(line_ + size, pos_, static_cast<size_t>(p - pos_));
    size += static_cast<size_t>(p - pos_);
    pos_ = p;
    if (p == limit) continue;
    if (*p == '\r') {
      ++pos_;
      continue;
    }
    if (*p == CTRL_Z) {
      ended_ = true;
      pos_ = end_;
      break;
    }
    line_[size++] = '\n';
    ++pos_;
    break;
  }
  // Nothing stored (only CRs, or the end): no line, as a C read sees it.
  if (size == 0) return false;
  line_[size] = '\0';
  line = std::string_view(line_, std::strlen(line_));
  return true;
}

}  // namespace kmf2pl
