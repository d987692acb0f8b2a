// Shift-JIS to JIS X 0208, as the Kanji record sends its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kmf2pl {

// The JIS string: up to 255 bytes and a NUL.
inline constexpr size_t JIS_BUFFER_SIZE = 256;

// One Shift-JIS code (lead byte * 256 + trail byte) to its JIS X 0208 code
// (row * 256 + column), or 0 when the bytes are no valid pair.
uint16_t sjis_code_to_jis(uint16_t code);

// Characters of a Shift-JIS text up to its end or a NUL: a lead byte and a
// trail byte count as one, every other byte as one.  The count stops early
// at a lead byte that is not followed by a trail byte.
size_t sjis_char_count(std::string_view sjis);

// Converts the text two bytes at a time from its start, leaving out the
// pairs that are no valid code, into jis as a NUL-terminated string.
// Returns the length of the JIS string.
size_t sjis_to_jis(std::string_view sjis, char (&jis)[JIS_BUFFER_SIZE]);

}  // namespace kmf2pl
