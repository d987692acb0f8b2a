#include "reader/line_reader.h"

#include <cstring>

namespace dxygl {
namespace {

bool is_print_letter(char c) { return c == 'P' || c == 'p'; }

// Index of the first CR LF at or after from, or npos.
size_t find_crlf(const char* p, size_t from, size_t size) {
  for (size_t i = from + 1; i < size; ++i) {
    const void* lf = std::memchr(p + i, '\n', size - i);
    if (lf == nullptr) return std::string_view::npos;
    i = static_cast<size_t>(static_cast<const char*>(lf) - p);
    if (p[i - 1] == '\r') return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

LineReader::LineReader(std::streambuf& in) : in_(in), buffer_(MAX_LINE_BYTES + 2 + CHUNK_BYTES) {}

bool LineReader::fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::streamsize got =
      in_.sgetn(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
  if (got <= 0) {
    at_end_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool LineReader::skip_rest_of_line() {
  for (;;) {
    const size_t at = find_crlf(buffer_.data() + begin_, 0, end_ - begin_);
    if (at != std::string_view::npos) {
      begin_ += at + 2;
      skipping_ = false;
      return true;
    }
    // A CR at the very end may begin the CR LF that the next read completes.
    begin_ = end_ > begin_ && buffer_[end_ - 1] == '\r' ? end_ - 1 : end_;
    if (!fill()) {
      begin_ = end_;
      skipping_ = false;
      return false;
    }
  }
}

bool LineReader::take(StreamLine& line, size_t length, size_t consumed) {
  line.bytes = std::string_view(buffer_.data() + begin_, length);
  line.number = ++number_;
  begin_ += consumed;
  return true;
}

bool LineReader::next(StreamLine& line) {
  if (skipping_ && !skip_rest_of_line()) return false;
  line = StreamLine{};
  size_t scanned = 0;  // bytes already known to hold no line end
  for (;;) {
    const char* p = buffer_.data() + begin_;
    const size_t avail = end_ - begin_;
    size_t from = 0;
    if (avail > 0 && is_print_letter(p[0])) {
      if (avail < 3 && !at_end_) {
        fill();
        continue;
      }
      if (avail >= 3 && p[1] == '\r' && p[2] == '\n') return take(line, 1, 3);
      from = 2;
    }
    const size_t at = find_crlf(p, scanned > from ? scanned : from, avail);
    if (at != std::string_view::npos && at <= MAX_LINE_BYTES) return take(line, at, at + 2);
    if (at != std::string_view::npos || avail >= MAX_LINE_BYTES + 2) {
      line.too_long = true;
      skipping_ = true;
      return take(line, MAX_LINE_BYTES, MAX_LINE_BYTES);
    }
    if (!at_end_) {
      // Keep one byte back: it may be the CR of a CR LF split by the read.
      scanned = avail > 0 ? avail - 1 : 0;
      fill();
      continue;
    }
    if (avail == 0) return false;
    line.terminated = false;
    return take(line, avail, avail);
  }
}

}  // namespace dxygl
