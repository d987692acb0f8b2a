// Reports findings as editors and compilers write them, one a line:
//   INPUT:LINE: warning: what happens
//   kmf2pl: warning: what happens          (the command line)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kmf2pl::check {

class Findings {
 public:
  Findings(std::FILE* out, std::string_view input) : out_(out), input_(input) {}

  // A finding at a line of the input, counted from 1.
  void at(int64_t line, std::string_view message);
  // A finding about the command line.
  void general(std::string_view message);

  int64_t count() const { return count_; }

 private:
  std::FILE* out_;
  std::string input_;
  int64_t count_ = 0;
};

// Text from the input as a finding shows it: in double quotes, bytes that
// are not printable ASCII (and the backslash and the quote) as \xHH, and
// cut after shown characters with "...".
inline constexpr size_t SHOWN_CHARS = 24;
std::string quoted(std::string_view text, size_t shown = SHOWN_CHARS);

}  // namespace kmf2pl::check
