// The line reader: the same lines from memory and from a file, each followed
// by the readable bytes the tokenizer's word reads need.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_reader.h"
#include "records/record.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

// Every line of reader, each checked for LINE_SLACK readable bytes after it
// (a read past them fails the sanitizer build).
std::vector<std::string> lines_of(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next_line(line)) {
    char after = 0;
    for (size_t k = 0; k < LINE_SLACK; ++k) after ^= static_cast<const volatile char*>(line.data())[line.size() + k];
    (void)after;
    lines.emplace_back(line);
  }
  return lines;
}

TEST(LineReader, LinesAndTheirSlackFromMemoryAndFromAFile) {
  const std::string long_line(300, '7');
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"T,2,1,2,\n", {"T,2,1,2,\n"}},
      {"T,2,1,2,", {"T,2,1,2,"}},
      {"M,1,2,\nT,2,3,4,\n", {"M,1,2,\n", "T,2,3,4,\n"}},
      {"B,1,\r\nC,2,\r\n", {"B,1,\n", "C,2,\n"}},
      {"L\n\nT,2,10280,9597,\n", {"L\n", "\n", "T,2,10280,9597,\n"}},
      {"T,2,1,\x1aT,2,3,\n", {"T,2,1,"}},
      {std::string("T,2,\0 9,\nM,1,\n", 14), {"T,2,", "M,1,\n"}},
      {long_line + "\n", {long_line.substr(0, LINE_CHARS), long_line.substr(LINE_CHARS) + "\n"}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // Memory input in an allocation of its own size: a line near its end is
    // handed out copied, with its slack.
    const auto storage = std::make_unique<char[]>(c.input.size());
    std::memcpy(storage.get(), c.input.data(), c.input.size());
    LineReader from_memory(std::string_view(storage.get(), c.input.size()));
    EXPECT_EQ(lines_of(from_memory), c.lines) << c.input;

    const std::string path = dir.write("input.kmf", c.input);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto from_file = std::make_unique<LineReader>(fd);
    EXPECT_EQ(lines_of(*from_file), c.lines) << c.input;
    EXPECT_FALSE(from_file->read_failed());
    ::close(fd);
  }
}

}  // namespace
}  // namespace kmf2pl
