#include <cstring>

#include "metafile/conversion.h"
#include "metafile/dispatch.h"
#include "numeric/int_arith.h"

namespace kmf2pl {
namespace {

bool is_command_letter(char c) { return c != '\0' && COMMAND_LETTERS.find(c) != std::string_view::npos; }

// The text of a text record starts at its sixth character: the letter, a
// separator, "-1" and one more separator come before it.
constexpr size_t TEXT_START = 5;

void take_text(std::string_view line, MetaRecord& record) {
  size_t out = 0;
  // A line too short to reach the text start has an empty text.
  for (size_t i = TEXT_START; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 'r')) {
      // As the metafile writer pairs them: backslash-n is CR, backslash-r LF.
      c = line[i + 1] == 'n' ? '\r' : '\n';
      ++i;
    }
    record.text[out++] = c;
  }
  // Everything from the last comma on (normally ",\n") is not text.
  for (size_t i = out; i-- > 0;) {
    if (record.text[i] == ',') {
      out = i;
      break;
    }
  }
  record.text[out] = '\0';
  record.text_length = out;
  std::memcpy(record.fields[0].text, "-1", 3);
  record.field_count = 1;
  record.is_text = true;
}

void take_fields(std::string_view line, MetaRecord& record) {
  int count = 0;
  size_t field_start = 2;
  for (size_t i = 2; i < line.size(); ++i) {
    if (line[i] != ',') continue;
    // Beyond the 64 slots, fields are dropped; beyond 7 characters, a field
    // keeps its first 7.
    if (count < MAX_FIELDS) {
      size_t length = std::min(i - field_start, FIELD_CHARS);
      std::memcpy(record.fields[count].text, line.data() + field_start, length);
      record.fields[count].text[length] = '\0';
      ++count;
    }
    field_start = i + 1;
  }
  // What follows the last comma, a last field without its comma included,
  // is not part of the record.
  record.field_count = count;
  record.is_text = false;
  record.text_length = 0;
  record.text[0] = '\0';
}

}  // namespace

bool parse_record(std::string_view line, MetaRecord& record) {
  if (line.empty() || !is_command_letter(line[0])) return false;
  record.letter = line[0];
  if (line.size() >= 4 && line[2] == '-' && line[3] == '1') {
    take_text(line, record);
  } else {
    take_fields(line, record);
  }
  return true;
}

void split_record(Conversion& cx, std::string_view line) {
  if (parse_record(line, cx.record)) dispatch_command(cx, cx.record);
}

int16_t field_value(const MetaRecord& record, int k) {
  std::string_view f = record.field(k);
  size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  int32_t value = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
    value = wrap_add(wrap_mul(value, 10), f[i] - '0');
  }
  return low16(negative ? wrap_sub(0, value) : value);
}

}  // namespace kmf2pl
