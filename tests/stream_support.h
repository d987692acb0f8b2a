// Plotter streams and KMF files as the resume and stop tests take them
// apart: the command lines of a stream, the records of a file, and the
// line that ends a stopped run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_reader.h"
#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "records/tokenizer.h"

namespace kmf2pl::test {

// Where each command line of a stream starts, and the stream's end last:
// one more entry than the stream has lines.  The stream ends with a line.
inline std::vector<size_t> line_starts(std::string_view stream) {
  std::vector<size_t> starts{0};
  for (size_t i = 1; i < stream.size(); ++i) {
    if (stream[i] == '\n' && stream[i - 1] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

// Calls visit(line) for each command line of a stream, without its CR LF.
template <typename Visit>
void for_each_stream_line(std::string_view stream, Visit&& visit) {
  const std::vector<size_t> starts = line_starts(stream);
  for (size_t k = 0; k + 1 < starts.size(); ++k) visit(stream.substr(starts[k], starts[k + 1] - starts[k] - 2));
}

inline int64_t count_lines(std::string_view stream) {
  return static_cast<int64_t>(line_starts(stream).size()) - 1;
}

// The input line (the header is line 1) of the record that made command
// line k of the stream of records, counted in the bytes made.
inline int32_t input_line_of_stream_line(std::string_view records, int64_t k) {
  auto cx = std::make_unique<Conversion>();
  std::string stream;
  cx->out.open_capture(stream);
  auto in = std::make_unique<LineReader>(records);
  std::string_view line;
  int64_t lines = 0;
  size_t counted = 0;
  for (int32_t line_number = 3; in->next_line(line); ++line_number) {
    if (split_padded_record(line, cx->record)) dispatch_command(*cx, cx->record);
    for (; counted < stream.size(); ++counted) lines += counted > 0 && stream[counted] == '\n' && stream[counted - 1] == '\r';
    if (lines >= k) return line_number;
  }
  return -1;
}

// A KMF file's records: all but its two header lines.
inline std::string records_of(std::string_view file) {
  const size_t first = file.find('\n');
  const size_t second = first == std::string_view::npos ? first : file.find('\n', first + 1);
  return second == std::string_view::npos ? std::string() : std::string(file.substr(second + 1));
}

// The files in a folder whose names end with suffix, in name order.
inline std::vector<std::string> files_in(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      paths.push_back(path);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// "kmf2pl: N command lines sent[, up to line L of INPUT]; to go on: COMMAND"
struct StopLine {
  int64_t lines = -1;
  std::optional<int32_t> input_line;
  std::string command;
};

// The last line of a stopped run's standard error, taken apart; lines is
// -1 when it is not such a line.
inline StopLine stop_line_of(std::string_view err) {
  StopLine s;
  if (err.empty() || err.back() != '\n') return s;
  err.remove_suffix(1);
  const size_t start = err.rfind('\n');
  std::string_view line = start == std::string_view::npos ? err : err.substr(start + 1);
  constexpr std::string_view PREFIX = "kmf2pl: ";
  constexpr std::string_view GO_ON = "; to go on: ";
  const size_t go_on = line.find(GO_ON);
  if (line.substr(0, PREFIX.size()) != PREFIX || go_on == std::string_view::npos) return s;
  s.command = std::string(line.substr(go_on + GO_ON.size()));
  const std::string head(line.substr(PREFIX.size(), go_on - PREFIX.size()));
  long long lines = 0;
  int input_line = 0;
  if (std::sscanf(head.c_str(), "%lld command line%*[s] sent, up to line %d", &lines, &input_line) == 2 ||
      std::sscanf(head.c_str(), "%lld command line sent, up to line %d", &lines, &input_line) == 2) {
    s.input_line = input_line;
  } else if (std::sscanf(head.c_str(), "%lld", &lines) != 1) {
    return s;
  }
  s.lines = lines;
  return s;
}

}  // namespace kmf2pl::test
