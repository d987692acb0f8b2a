// Character classes as the C library's "C" locale has them, without a
// locale lookup: what every reader of numbers here skips and takes.
#pragma once

namespace kmf2pl {

constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
// Space, tab, line feed, vertical tab, form feed and CR, as isspace.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace kmf2pl
