// Reads the input as a DOS text file: every CR is dropped, a Ctrl-Z ends the
// input, and each read takes at most LINE_CHARS characters up to and
// including the next line feed.  The rest of a longer line is the next read.
// Every line handed out is followed by LINE_SLACK readable bytes, for the
// tokenizer's word reads.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numeric/byte_words.h"

namespace kmf2pl {

inline constexpr size_t LINE_CHARS = 254;
inline constexpr size_t LINE_BUFFER_SIZE = 256;
// The readable bytes after every line handed out: the tokenizer reads a
// line's fields eight bytes at a time without a test for its end.
inline constexpr size_t LINE_SLACK = 8;

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  explicit LineReader(std::string_view bytes) : memory_(bytes) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or false at the end of the input or on a read error.  The
  // line is the text up to its first NUL byte, as a C string sees it; the
  // bytes after a NUL are still consumed with their line.  It stays valid
  // until the next call.
  bool next_line(std::string_view& line) {
    // Most lines lie whole in the read buffer, and the first control
    // character in them is their line feed, perhaps after a CR: handed out
    // in place, without a copy, after a scan of 8-byte words.  Inline, as
    // every line of the input comes this way.
    if constexpr (std::endian::native == std::endian::little) {
      const char* const limit = end_ - pos_ < static_cast<ptrdiff_t>(LINE_CHARS) ? end_ : pos_ + LINE_CHARS;
      const char* p = pos_;
      for (; limit - p >= 8; p += 8) {
        const uint64_t flags = control_flags(load_word(p));
        if (flags != 0) return ended_at(p + (std::countr_zero(flags) >> 3), limit, line) || next_line_slow(line);
      }
      return next_line_rest(line, p, limit);
    }
    return next_line_plain(line);
  }

  bool read_failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  bool refill();

  // Flags where word holds a byte below 0x20, a control character: the top
  // bit of the first such byte is set, exactly; bytes above it may be
  // flagged too (a borrow runs on from it), bytes below it never are.
  static constexpr uint64_t control_flags(uint64_t word) { return (word - BYTE_ONES * 0x20) & ~word & BYTE_HIGHS; }

  // Whether a line ending at line_end may be handed out in place, with
  // LINE_SLACK readable bytes after it: always in the read buffer, which
  // keeps them past its end; in memory, unless the line ends too near the
  // memory's end (it is copied then).
  bool slack_after(const char* line_end) const {
    return fd_ >= 0 || end_ - line_end >= static_cast<ptrdiff_t>(LINE_SLACK);
  }

  // Hands out the line that the control character at control (before
  // limit) ends, when it is a line feed, or a CR with the line feed after
  // it; false for any other, and for a line that must be copied.
  bool ended_at(const char* control, const char* limit, std::string_view& line) {
    if (*control == '\n' && slack_after(control + 1)) {
      line = std::string_view(pos_, static_cast<size_t>(control + 1 - pos_));
      pos_ = control + 1;
      return true;
    }
    if (*control == '\r' && control + 1 != limit && control[1] == '\n' && fd_ >= 0) {
      // A DOS line end: the CR is dropped by moving the line feed onto it,
      // in the read buffer, which nothing else reads.
      read_buffer_[control - read_buffer_] = '\n';
      line = std::string_view(pos_, static_cast<size_t>(control + 1 - pos_));
      pos_ = control + 2;
      return true;
    }
    return false;
  }
  // What the word scan leaves: the last bytes before limit from p on, fewer
  // than eight, none of the bytes before them a control character.
  bool next_line_rest(std::string_view& line, const char* p, const char* limit);
  // The next line found byte by byte: other hosts, and reads shorter than
  // a word.
  bool next_line_plain(std::string_view& line);
  bool next_line_slow(std::string_view& line);

  static constexpr size_t READ_SIZE = 256 * 1024;
  static constexpr char CTRL_Z = '\x1a';

  int fd_ = -1;
  std::string_view memory_;
  bool ended_ = false;
  int error_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  char line_[LINE_BUFFER_SIZE + LINE_SLACK];
  char read_buffer_[READ_SIZE + LINE_SLACK];
};

}  // namespace kmf2pl
