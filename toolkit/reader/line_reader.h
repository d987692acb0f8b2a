// Cuts a DXY-GL stream into its command lines at their CR LF ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string_view>
#include <vector>

namespace dxygl {

// A longer line is reported as too long and skipped, which keeps the memory
// of the reader bounded whatever the input holds.
inline constexpr size_t MAX_LINE_BYTES = 65536;

struct StreamLine {
  std::string_view bytes;  // the line without its CR LF; valid until the next read
  int64_t number = 0;      // counted from 1
  bool terminated = true;  // false for a last line that the input ends without CR LF
  bool too_long = false;   // over MAX_LINE_BYTES: bytes holds only its beginning
};

// Lines end at CR LF, with one exception: the byte right after a "P" is the
// character it prints, even a CR or an LF ("P\r\r\n" prints a CR), so the
// search for the line end starts behind it.  "P\r\n" alone is a print
// command with no character.
class LineReader {
 public:
  explicit LineReader(std::streambuf& in);

  // The next line; false at the end of the input.
  bool next(StreamLine& line);

 private:
  // Moves the unread bytes to the front and reads more; false at the end.
  bool fill();
  // Drops the rest of a too long line up to its CR LF.
  bool skip_rest_of_line();
  // Hands out the next length bytes as a line and reads on consumed bytes
  // further (the line and its end).
  bool take(StreamLine& line, size_t length, size_t consumed);

  static constexpr size_t CHUNK_BYTES = 64 * 1024;

  std::streambuf& in_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  bool skipping_ = false;
  int64_t number_ = 0;
};

}  // namespace dxygl
