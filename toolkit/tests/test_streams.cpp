/*
 * Feeds command lines to the code under test, either as CR LF text, through a stream buffer that
 * yields it in small pieces, or parsed and run directly on a plotter.
 */
#include "test_streams.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "reader/command.h"

namespace dxygl::test {

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  return crlf_lines(std::vector<std::string_view>(lines));
}

std::string crlf_lines(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

TrickleBuffer::TrickleBuffer(std::string text, size_t bytes_per_read)
    : text_(std::move(text)), bytes_per_read_(bytes_per_read) {}

// Five characters at two per read come out as 2, 2, 1, then 0, which marks the end.
std::streamsize TrickleBuffer::xsgetn(char* s, std::streamsize n) {
  const size_t count = std::min({static_cast<size_t>(n), bytes_per_read_, text_.size() - pos_});
  text_.copy(s, count, pos_);
  pos_ += count;
  return static_cast<std::streamsize>(count);
}

// No get area is ever set up, so only bulk reads through xsgetn see the text.
std::streambuf::int_type TrickleBuffer::underflow() { return traits_type::eof(); }

void plot_lines(Plotter& plotter, std::initializer_list<std::string_view> lines) {
  Command command;
  std::string error;
  int64_t number = 0;
  for (std::string_view line : lines) {
    ++number;
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(parse_command(line, command, error)) << line << ": " << error;
    plotter.execute(command, number);
  }
}

}  // namespace dxygl::test
