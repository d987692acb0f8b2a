// Lines to records: the command letter, each field's value, and a text
// record's text.  The cut is inline, as every line of the input goes
// through it; the rarer steps (a text record, a field that needs the plain
// reading) are in tokenizer.cpp.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lines/line_reader.h"
#include "numeric/byte_words.h"
#include "records/record.h"

namespace kmf2pl {

namespace tokenizer_detail {

inline constexpr std::array<bool, 256> COMMAND_LETTER_TABLE = [] {
  std::array<bool, 256> table{};
  for (char c : COMMAND_LETTERS) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

inline bool is_command_letter(char c) { return COMMAND_LETTER_TABLE[static_cast<unsigned char>(c)]; }

// The last comma in [first, end), or nullptr.
inline const char* last_comma(const char* first, const char* end) {
  for (const char* p = end; p != first;) {
    if (*--p == ',') return p;
  }
  return nullptr;
}

// The text record's text, unescaped, and its one field.
void take_text(std::string_view line, MetaRecord& record);

// The field at p read the plain way, its value reduced to its low 16 bits;
// returns the comma that ends it.  Kept out of the field loop.
const char* read_plain_field(const char* p, const char* end, int16_t& value);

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

}  // namespace tokenizer_detail

// Cuts one input line into a record; false when the line does not begin
// with a command letter (the line is then ignored).  The record's fields
// refer to the line, which must outlive their use; lines are at most 254
// characters, as the run reads them.
bool split_record(std::string_view line, MetaRecord& record);

// split_record for a line followed by at least LINE_SLACK readable bytes,
// as the run's line reader hands them out.  Their values do not matter:
// the fields are read eight bytes at a time without a test for the line's
// end, and what lies past the line never changes the record.  Inlined into
// the run's record loop, which every line of the input goes through: the
// loop then makes one call per record, to the dispatcher.
[[gnu::always_inline]] inline bool split_padded_record(std::string_view line, MetaRecord& record) {
  return tokenizer_detail::cut_record<true>(line, record);
}

}  // namespace kmf2pl
