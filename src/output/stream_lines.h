// Finding command lines in the bytes of a plotter stream.  Every command
// line ends with CR LF and none holds a CR LF inside (a print command
// carries one byte, which may be a lone CR or LF, or Kanji codes of 0x21 to
// 0x7E between ESC K and ESC H), so the CR LF pairs alone mark the lines,
// read forward or backward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kmf2pl {

// The line ends (LF bytes after a CR) in [data, data + size); before is the
// byte that precedes data, for a CR LF that straddles two pieces.
inline int64_t count_line_ends(const char* data, size_t size, char before) {
  int64_t count = 0;
  char previous = before;
  for (size_t i = 0; i < size; ++i) {
    count += data[i] == '\n' && previous == '\r';
    previous = data[i];
  }
  return count;
}

// Where the line that starts at line ends: at its CR LF.  The line is whole
// (its CR LF lies before limit).
inline const char* line_end(const char* line, const char* limit) {
  const char* p = line;
  while (p + 1 < limit && !(p[0] == '\r' && p[1] == '\n')) ++p;
  return p;
}

// The size of the first lines whole lines of [data, data + size), CR LF
// included; there are at least that many.
inline size_t size_of_lines(const char* data, size_t size, int64_t lines) {
  const char* p = data;
  for (int64_t k = 0; k < lines; ++k) p = line_end(p, data + size) + 2;
  return static_cast<size_t>(p - data);
}

// The start of the line whose CR LF is at end, no earlier than begin, where
// a line starts.
inline const char* line_start(const char* begin, const char* end) {
  const char* s = end;
  while (s - begin >= 2 && !(s[-2] == '\r' && s[-1] == '\n')) --s;
  return s - begin >= 2 ? s : begin;
}

// Calls visit(line) for each whole line of [begin, end), without its CR LF.
template <typename Visit>
void for_each_line(const char* begin, const char* end, Visit&& visit) {
  for (const char* p = begin; p < end;) {
    const char* e = line_end(p, end);
    visit(std::string_view(p, static_cast<size_t>(e - p)));
    p = e + 2;
  }
}

}  // namespace kmf2pl
