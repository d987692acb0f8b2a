// The tokenizer's rarer steps: a text record's text, and a field that needs
// the plain reading.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "numeric/chars.h"
#include "numeric/int_arith.h"
#include "records/tokenizer.h"

namespace kmf2pl {
namespace tokenizer_detail {
namespace {

// The text of a text record starts at its sixth character: the letter, a
// separator, "-1" and one more separator come before it.
constexpr size_t TEXT_START = 5;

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

}  // namespace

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

const char* read_plain_field(const char* p, const char* end, int16_t& value) {
  const char* const slot_end = end - p > static_cast<ptrdiff_t>(FIELD_CHARS) ? p + FIELD_CHARS : end;
  bool negative;
  const uint32_t magnitude = read_value(p, slot_end, negative);
  value = low16(static_cast<int32_t>(negative ? 0u - magnitude : magnitude));
  // Whatever follows the digits, up to the comma, is ignored; a comma lies
  // ahead, the last one at the latest.
  while (*p != ',') ++p;
  return p;
}

}  // namespace tokenizer_detail

bool split_record(std::string_view line, MetaRecord& record) { return tokenizer_detail::cut_record<false>(line, record); }

}  // namespace kmf2pl
