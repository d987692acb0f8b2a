// One KMF record: its command letter, its comma-ended fields and, for a text
// record, its unescaped text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kmf2pl {

inline constexpr int MAX_FIELDS = 64;
inline constexpr size_t FIELD_CHARS = 7;
inline constexpr size_t TEXT_BUFFER_SIZE = 256;
inline constexpr std::string_view COMMAND_LETTERS = "IEXLTCDBVAOMNPFSK%";

struct MetaRecord {
  char letter = 0;
  // Fields the line supplied.  A field beyond them reads as empty: its value
  // is 0 and its first character NUL, whatever an earlier record left there.
  int field_count = 0;
  // The record's line, which outlives the record's dispatch, and the comma
  // in it that ends the last field.  A field's characters are found again
  // in the line when asked for: few handlers look at them, and nothing is
  // copied.
  const char* line = nullptr;
  const char* last_field_end = nullptr;
  // Each field read as a decimal integer (leading white space, one sign,
  // digits, anything after them ignored) and reduced to its low 16 bits,
  // signed; an empty field reads 0.
  int16_t field_values[MAX_FIELDS];
  // Only text records write and read these.
  bool is_text = false;
  size_t text_length = 0;
  char text[TEXT_BUFFER_SIZE];

  // Field k as a slot of at most 7 characters.
  std::string_view field(int k) const {
    if (k < 0 || k >= field_count) return {};
    // A text record's one field is its "-1".
    if (is_text) return std::string_view(line + 2, 2);
    // Fields start at the third character and each ends with a comma; one
    // in the second half is found back from the last (most often the last
    // itself: the fill flag of a box or circle).
    const char* start;
    const char* end;
    if (2 * k >= field_count) {
      end = last_field_end;
      for (int i = field_count - 1; i > k; --i) {
        do --end;
        while (*end != ',');
      }
      start = end;
      while (start != line + 2 && start[-1] != ',') --start;
    } else {
      start = line + 2;
      for (; k > 0; --k) {
        while (*start != ',') ++start;
        ++start;
      }
      end = start;
      while (*end != ',') ++end;
    }
    return std::string_view(start, std::min(static_cast<size_t>(end - start), FIELD_CHARS));
  }
  char field_first(int k) const {
    std::string_view f = field(k);
    return f.empty() ? '\0' : f.front();
  }
  std::string_view text_view() const {
    return is_text ? std::string_view(text, text_length) : std::string_view();
  }
};

// Field k's value; a field the line did not supply reads 0.
inline int16_t field_value(const MetaRecord& record, int k) {
  return k >= 0 && k < record.field_count ? record.field_values[k] : 0;
}

}  // namespace kmf2pl
