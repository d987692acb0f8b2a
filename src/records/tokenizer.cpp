#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "numeric/byte_words.h"
#include "numeric/chars.h"
#include "numeric/int_arith.h"

namespace kmf2pl {
namespace {

constexpr std::array<bool, 256> COMMAND_LETTER_TABLE = [] {
  std::array<bool, 256> table{};
  for (char c : COMMAND_LETTERS) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool is_command_letter(char c) { return COMMAND_LETTER_TABLE[static_cast<unsigned char>(c)]; }

// The text of a text record starts at its sixth character: the letter, a
// separator, "-1" and one more separator come before it.
constexpr size_t TEXT_START = 5;

// The last comma in [first, end), or nullptr.
const char* last_comma(const char* first, const char* end) {
  for (const char* p = end; p != first;) {
    if (*--p == ',') return p;
  }
  return nullptr;
}

void take_text(std::string_view line, MetaRecord& record) {
  size_t out = 0;
  // A line too short to reach the text start has an empty text.  (A line
  // longer than any read keeps what fits the buffer.)
  if (line.size() > TEXT_START) {
    const char* const text = line.data() + TEXT_START;
    const char* const line_end = line.data() + std::min(line.size(), TEXT_START + TEXT_BUFFER_SIZE - 1);
    // Everything from the last comma on (normally ",\n") is not text; no
    // escape holds a comma, so it is found before unescaping.
    const char* const comma = last_comma(text, line_end);
    const char* const text_end = comma != nullptr ? comma : line_end;
    // Runs without a backslash copied whole.
    for (const char* p = text; p != text_end;) {
      const void* found = std::memchr(p, '\\', static_cast<size_t>(text_end - p));
      const char* const run_end = found != nullptr ? static_cast<const char*>(found) : text_end;
      std::memcpy(record.text + out, p, static_cast<size_t>(run_end - p));
      out += static_cast<size_t>(run_end - p);
      p = run_end;
      if (p == text_end) break;
      // As the metafile writer pairs them: backslash-n is CR, backslash-r
      // LF.  The escaped letter is never the comma at text_end.
      if (p + 1 != line_end && (p[1] == 'n' || p[1] == 'r')) {
        record.text[out++] = p[1] == 'n' ? '\r' : '\n';
        p += 2;
      } else {
        record.text[out++] = '\\';
        ++p;
      }
    }
  }
  record.text[out] = '\0';
  record.text_length = out;
  // Field 0 is the "-1" in the line itself.
  record.line = line.data();
  record.field_values[0] = -1;
  record.field_count = 1;
  record.is_text = true;
}

// The field at p read the plain way: leading white space, one sign, digits,
// within its slot of at most 7 characters that ends at slot_end.  Each step
// stops at the comma too.  p is left after the digits.
uint32_t read_value(const char*& p, const char* slot_end, bool& negative) {
  while (p != slot_end && is_space(*p)) ++p;
  negative = false;
  if (p != slot_end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // At most 7 digits: no overflow on the way.
  uint32_t value = 0;
  for (; p != slot_end && is_digit(*p); ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  return value;
}

// The field at p read the plain way, its value reduced to its low 16 bits;
// returns the comma that ends it.  Kept out of the field loop.
[[gnu::noinline]] const char* read_plain_field(const char* p, const char* end, int16_t& value) {
  const char* const slot_end = end - p > static_cast<ptrdiff_t>(FIELD_CHARS) ? p + FIELD_CHARS : end;
  bool negative;
  const uint32_t magnitude = read_value(p, slot_end, negative);
  value = low16(static_cast<int32_t>(negative ? 0u - magnitude : magnitude));
  // Whatever follows the digits, up to the comma, is ignored; a comma lies
  // ahead, the last one at the latest.
  while (*p != ',') ++p;
  return p;
}

// Most fields are a few digits and their comma, and are read eight bytes at
// a time: the digits found and converted without a loop.  word holds the
// field's bytes from its first in the lowest byte, and what follows them;
// since a comma ends every field, whatever lies past the line cannot change
// the result.  Returns the count of digits when a comma follows them (0 to
// 7), or -1 for a field that needs the plain reading.
[[gnu::always_inline]] inline int read_digits_word(uint64_t word, uint32_t& value) {
  // Each byte's digit value, or 10 and more for any other byte.
  const uint64_t x = word ^ (BYTE_ONES * '0');
  // The top bit of each byte that is not a digit, exactly.
  const uint64_t others = (((x & BYTE_LOW7) + BYTE_ONES * (0x80 - 10)) | x) & BYTE_HIGHS;
  if (others == 0) return -1;  // eight digits: longer than the slot
  const int n = std::countr_zero(others) >> 3;
  if (((word >> (8 * n)) & 0xFF) != ',') return -1;
  // The n digits in the top bytes (none for an empty field), zeros below:
  // an eight-digit number, converted in pairs, fours and all eight.
  uint64_t d = (x << (8 * (7 - n))) << 8;
  d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFu;
  d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  value = static_cast<uint32_t>((d * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
  return n;
}

// Cuts the line into its comma-ended fields and reads each as a number in
// the same pass: every character is looked at once.  Padded: LINE_SLACK
// readable bytes follow the line.
template <bool Padded>
[[gnu::always_inline]] inline void take_fields(std::string_view line, MetaRecord& record) {
  int count = 0;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  // Fields start at the third character and end with a comma: none starts
  // after the last comma (what follows it, most often the line feed alone,
  // is not part of the record).  Fields past the 64 slots are dropped; a
  // field longer than 7 characters keeps its first 7, and its value is read
  // from those.
  const char* const comma = line.size() > 2 ? last_comma(begin + 2, end) : nullptr;
  const char* const fields_end = comma != nullptr ? comma + 1 : begin;  // just past the last comma
  const char* p = comma != nullptr ? begin + 2 : begin;
  while (p < fields_end && count < MAX_FIELDS) {
    uint32_t value;
    int digits = -1;
    if constexpr (std::endian::native == std::endian::little) {
      static_assert(LINE_SLACK >= 8);
      if constexpr (Padded) {
        // Eight bytes from the field on, past the line's end for a field
        // near it.  A comma ends the field within the line, so the bytes
        // after it cannot change what is read: the first byte that is no
        // digit lies in the line.
        digits = read_digits_word(load_word(p), value);
      } else if (line.size() >= 8) {
        // Eight bytes from the field on, or the line's last eight shifted
        // down to start with the field.
        const char* const from = end - p >= 8 ? p : end - 8;
        digits = read_digits_word(load_word(from) >> (8 * (p - from)), value);
      }
    }
    if (digits >= 0) {
      p += digits;
      record.field_values[count++] = static_cast<int16_t>(value);  // 7 digits at most: their low 16 bits
    } else {
      p = read_plain_field(p, end, record.field_values[count++]);
    }
    ++p;
  }
  record.line = begin;
  record.last_field_end = count != 0 ? p - 1 : begin;
  record.field_count = count;
  record.is_text = false;
  record.text_length = 0;
  record.text[0] = '\0';
}

// Inlined into its callers: every line of the input goes through it.
template <bool Padded>
[[gnu::always_inline]] inline bool cut_record(std::string_view line, MetaRecord& record) {
  if (line.empty() || !is_command_letter(line[0])) return false;
  record.letter = line[0];
  if (line.size() >= 4 && line[2] == '-' && line[3] == '1') {
    take_text(line, record);
  } else {
    take_fields<Padded>(line, record);
  }
  return true;
}

}  // namespace

bool parse_record(std::string_view line, MetaRecord& record) { return cut_record<false>(line, record); }
bool parse_padded_record(std::string_view line, MetaRecord& record) { return cut_record<true>(line, record); }

void split_record(Conversion& cx, std::string_view line) {
  if (cut_record<false>(line, cx.record)) dispatch_command(cx, cx.record);
}

void split_padded_record(Conversion& cx, std::string_view line) {
  if (cut_record<true>(line, cx.record)) dispatch_command(cx, cx.record);
}


}  // namespace kmf2pl
