// Shift-JIS to JIS X 0208.
#include "fonts/sjis.h"

namespace kmf2pl {
namespace {

constexpr bool is_lead_byte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_trail_byte(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The text up to its end or its first NUL.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

uint8_t byte_at(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// What each byte value gives as a lead byte: 0 for no lead byte, NO_ROW for
// the lead bytes 0xF0 to 0xFC (the user-defined area), which have no JIS
// code, else the row byte (0x21 to 0x7D).
constexpr uint8_t NO_ROW = 1;
struct LeadTable {
  uint8_t row[256];
};
constexpr LeadTable make_lead_table() {
  LeadTable t{};
  for (unsigned h = 0; h < 256; ++h) {
    if (!is_lead_byte(h)) continue;
    t.row[h] = static_cast<uint8_t>(h >= 0xF0 ? NO_ROW : h <= 0x9F ? 2 * h - 0xE1 : 2 * h - 0x161);
  }
  return t;
}
constexpr LeadTable LEAD = make_lead_table();

// What each byte value gives as a trail byte: 0 for no trail byte, else the
// column byte (0x21 to 0x7E) plus 0x100 when the row byte grows by one.
struct TrailTable {
  uint16_t code[256];
};
constexpr TrailTable make_trail_table() {
  TrailTable t{};
  for (unsigned l = 0; l < 256; ++l) {
    if (!is_trail_byte(l)) continue;
    if (l >= 0x9F) {
      t.code[l] = static_cast<uint16_t>(0x100 + l - 0x7E);
    } else if (l <= 0x7E) {
      t.code[l] = static_cast<uint16_t>(l - 0x1F);
    } else {
      t.code[l] = static_cast<uint16_t>(l - 0x20);
    }
  }
  return t;
}
constexpr TrailTable TRAIL = make_trail_table();

static_assert(LEAD.row[0x8A] == 0x33 && LEAD.row[0xE0] == 0x5F && LEAD.row[0xEF] == 0x7D && LEAD.row[0xF0] == NO_ROW &&
              LEAD.row[0xA0] == 0 && TRAIL.code[0x40] == 0x21 && TRAIL.code[0x9F] == 0x121 && TRAIL.code[0x7F] == 0);

// The JIS code of a lead and a trail byte that are both valid: the row of
// the lead, the column of the trail and its step to the next row.
uint16_t combine(uint8_t row, uint16_t trail) { return static_cast<uint16_t>((row << 8) + trail); }

}  // namespace

uint16_t sjis_code_to_jis(uint16_t code) {
  const uint8_t row = LEAD.row[code >> 8];
  const uint16_t trail = TRAIL.code[code & 0xFFu];
  if (row == 0 || row == NO_ROW || trail == 0) return 0;
  return combine(row, trail);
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
  size_t out = 0;
  // Room is kept for a pair and the NUL; a record's text never needs more
  // than 254 bytes here, a longer string is cut.
  const auto full = [&out] { return out + 2 >= JIS_BUFFER_SIZE; };
  const auto append = [&jis, &out](uint16_t code) {
    jis[out++] = static_cast<char>(code >> 8);
    jis[out++] = static_cast<char>(code & 0xFF);
  };
  // Pairs are taken at fixed offsets from the start, one per counted
  // character.  While every pair is a lead byte and a trail byte, the count
  // walks the text in step with them: each pair is one character, and the
  // count of the text is i plus the count of what follows pair i.
  size_t i = 0;
  for (; 2 * i + 1 < s.size(); ++i) {
    const uint8_t row = LEAD.row[byte_at(s, 2 * i)];
    const uint16_t trail = TRAIL.code[byte_at(s, 2 * i + 1)];
    if (row == 0 || trail == 0) break;
    if (row == NO_ROW) continue;
    if (full()) {
      jis[out] = '\0';
      return out;
    }
    append(combine(row, trail));
  }
  // From there on, single-byte characters make the count exceed the pairs
  // the text holds; the steps past the end of the text add nothing.  In a
  // text of odd length the last pair ends at the terminating NUL, and no
  // pair with a NUL trail byte is valid.
  if (2 * i < s.size()) {
    const size_t count = i + sjis_char_count(s.substr(2 * i));
    for (; i < count && 2 * i < s.size(); ++i) {
      const uint8_t high = byte_at(s, 2 * i);
      const uint8_t low = 2 * i + 1 < s.size() ? byte_at(s, 2 * i + 1) : 0;
      const uint16_t code = sjis_code_to_jis(static_cast<uint16_t>(high << 8 | low));
      if (code == 0) continue;
      if (full()) break;
      append(code);
    }
  }
  jis[out] = '\0';
  return out;
}

}  // namespace kmf2pl
