#include "lines/line_reader.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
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
      // The slack after the last line read: its values do not matter, but
      // they are set, so that no byte read is one never written.
      std::memset(read_buffer_ + n, 0, LINE_SLACK);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

namespace {

// Bytes that end the plain run of a line: LF, and the CR, Ctrl-Z and NUL
// that need the careful path.
constexpr std::array<bool, 256> LINE_STOPS = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {'\n', '\r', '\x1a', '\0'}) stops[c] = true;
  return stops;
}();

// True when one of the eight bytes of word is a CR, a Ctrl-Z or a NUL.
constexpr bool has_zero_byte(uint64_t v) { return ((v - BYTE_ONES) & ~v & BYTE_HIGHS) != 0; }
constexpr bool has_careful_byte(uint64_t word) {
  return has_zero_byte(word) || has_zero_byte(word ^ (BYTE_ONES * '\r')) ||
         has_zero_byte(word ^ (BYTE_ONES * '\x1a'));
}

bool plain(const char* p, const char* end) {
  const char* const begin = p;
  for (; end - p >= 8; p += 8) {
    if (has_careful_byte(load_word(p))) return false;
  }
  if (p == end) return true;
  if (end - begin >= 8) {
    // The last eight bytes in one word; those checked already are plain.
    return !has_careful_byte(load_word(end - 8));
  }
  for (; p != end; ++p) {
    if (LINE_STOPS[static_cast<unsigned char>(*p)]) return false;
  }
  return true;
}

}  // namespace

bool LineReader::next_line_rest(std::string_view& line, const char* p, const char* limit) {
  const size_t window = static_cast<size_t>(limit - pos_);
  if (window < 8) return next_line_plain(line);
  if (p != limit) {
    // The last few bytes through the word that ends with the window; those
    // before p, being no control characters, cannot disturb the flags of
    // the rest.
    const char* const last = limit - 8;
    const uint64_t flags = control_flags(load_word(last)) & (~uint64_t{0} << (8 * (p - last)));
    if (flags != 0) return ended_at(last + (std::countr_zero(flags) >> 3), limit, line) || next_line_slow(line);
  }
  if (window == LINE_CHARS && slack_after(limit)) {
    // LINE_CHARS characters and no line feed: a read's worth.
    line = std::string_view(pos_, window);
    pos_ = limit;
    return true;
  }
  // The line runs on past the read buffer's end.
  return next_line_slow(line);
}

bool LineReader::next_line_plain(std::string_view& line) {
  // A line that lies whole in the read buffer and holds none of the bytes
  // that need care is still handed out in place.
  const size_t available = static_cast<size_t>(end_ - pos_);
  const size_t window = available < LINE_CHARS ? available : LINE_CHARS;
  if (window != 0) {
    const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', window));
    const char* stop = lf != nullptr ? lf : pos_ + window;
    const size_t size = static_cast<size_t>(stop - pos_) + (lf != nullptr ? 1 : 0);
    if ((lf != nullptr || window == LINE_CHARS) && slack_after(pos_ + size) && plain(pos_, stop)) {
      line = std::string_view(pos_, size);
      pos_ += size;
      return true;
    }
  }
  return next_line_slow(line);
}

bool LineReader::next_line_slow(std::string_view& line) {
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
  // The NUL that ends the line and its slack.
  std::memset(line_ + size, 0, LINE_SLACK);
  line = std::string_view(line_, std::strlen(line_));
  return true;
}

}  // namespace kmf2pl
