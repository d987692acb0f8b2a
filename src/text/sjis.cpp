// Shift-JIS to JIS X 0208.
#include "text/sjis.h"

namespace kmf2pl {
namespace {

constexpr bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_trail_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The text up to its end or its first NUL.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

uint8_t byte_at(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

}  // namespace

uint16_t sjis_code_to_jis(uint16_t code) {
  const unsigned h = code >> 8;
  const unsigned l = code & 0xFFu;
  // Lead bytes 0xF0 to 0xFC (the user-defined area) have no JIS code.
  if (h >= 0xF0 || !is_lead_byte(static_cast<uint8_t>(h)) || !is_trail_byte(static_cast<uint8_t>(l))) {
    return 0;
  }
  unsigned row = h <= 0x9F ? 2 * h - 0xE1 : 2 * h - 0x161;
  unsigned column;
  if (l >= 0x9F) {
    ++row;
    column = l - 0x7E;
  } else if (l <= 0x7E) {
    column = l - 0x1F;
  } else {
    column = l - 0x20;
  }
  return static_cast<uint16_t>(row << 8 | column);
}

size_t sjis_char_count(std::string_view sjis) {
  const std::string_view s = up_to_nul(sjis);
  size_t count = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (is_lead_byte(byte_at(s, i))) {
      // A lead byte without its trail byte ends the count; so does one
      // just before the end.
      if (i + 1 >= s.size() || !is_trail_byte(byte_at(s, i + 1))) break;
      i += 2;
    } else {
      ++i;
    }
    ++count;
  }
  return count;
}

size_t sjis_to_jis(std::string_view sjis, char (&jis)[JIS_BUFFER_SIZE]) {
  const std::string_view s = up_to_nul(sjis);
  const size_t count = sjis_char_count(s);
  size_t out = 0;
  // Pairs are taken at fixed offsets from the start, one per counted
  // character.  Single-byte characters make the count exceed the pairs the
  // text holds; the steps past the end of the text add nothing.  In a text
  // of odd length the last pair ends at the terminating NUL, and no pair
  // with a NUL trail byte is valid.
  for (size_t i = 0; i < count && 2 * i < s.size(); ++i) {
    const uint8_t high = byte_at(s, 2 * i);
    const uint8_t low = 2 * i + 1 < s.size() ? byte_at(s, 2 * i + 1) : 0;
    const uint16_t code = sjis_code_to_jis(static_cast<uint16_t>(high << 8 | low));
    if (code == 0) continue;
    // Room for the pair and the NUL; a record's text never needs more than
    // 254 bytes here, a longer string is cut.
    if (out + 2 >= JIS_BUFFER_SIZE) break;
    jis[out++] = static_cast<char>(code >> 8);
    jis[out++] = static_cast<char>(code & 0xFF);
  }
  jis[out] = '\0';
  return out;
}

}  // namespace kmf2pl
