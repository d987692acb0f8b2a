// Reads the input as a DOS text file: every CR is dropped, a Ctrl-Z ends the
// input, and each read takes at most LINE_CHARS characters up to and
// including the next line feed.  The rest of a longer line is the next read.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kmf2pl {

inline constexpr size_t LINE_CHARS = 254;
inline constexpr size_t LINE_BUFFER_SIZE = 256;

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
  bool next_line(std::string_view& line);

  bool read_failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  bool refill();

  bool next_line_slow(std::string_view& line);

  static constexpr size_t READ_SIZE = 256 * 1024;
  static constexpr char CTRL_Z = '\x1a';

  int fd_ = -1;
  std::string_view memory_;
  bool ended_ = false;
  int error_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  char line_[LINE_BUFFER_SIZE];
  char read_buffer_[READ_SIZE];
};

}  // namespace kmf2pl
