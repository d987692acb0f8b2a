/*
 * Writes each finding to the given stream the moment it is reported and keeps only the count, so
 * findings appear in the order of the calls.
 */
#include "check/findings.h"

namespace kmf2pl::check {

void Findings::at(int64_t line, std::string_view message) {
  std::fprintf(out_, "%s:%lld: warning: %.*s\n", input_.c_str(), static_cast<long long>(line),
               static_cast<int>(message.size()), message.data());
  ++count_;
}

void Findings::general(std::string_view message) {
  std::fprintf(out_, "kmf2pl: warning: %.*s\n", static_cast<int>(message.size()), message.data());
  ++count_;
}

std::string quoted(std::string_view text, size_t shown) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < shown; ++i) {
    // Unsigned, so that a byte such as 0xE9 gives the indexes 14 and 9 into HEX; a plain char
    // could be negative there.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    }
  }
  if (text.size() > shown) out += "...";
  return out + "\"";
}

}  // namespace kmf2pl::check
