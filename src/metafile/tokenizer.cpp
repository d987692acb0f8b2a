#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "metafile/conversion.h"
#include "metafile/dispatch.h"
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
  // Field 0 is the "-1" in the line itself.
  record.line = line.data();
  record.field_starts[0] = 2;
  record.field_lengths[0] = 2;
  record.field_count = 1;
  record.is_text = true;
}

// The first comma in [p, end), or end, where the line starts at begin.
// Eight bytes at a time where the host is little-endian, as every supported
// one is; the last few through one word that ends with the line.
const char* find_comma(const char* begin, const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ONES = 0x0101010101010101u;
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Fu;
    // The top bit of each byte that is a comma, exactly.
    const auto comma_flags = [](uint64_t word) {
      const uint64_t x = word ^ (ONES * ',');
      return ~(((x & LOW7) + LOW7) | x | LOW7);
    };
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t flags = comma_flags(word);
      if (flags != 0) return p + (std::countr_zero(flags) >> 3);
    }
    if (p == end) return end;
    if (end - begin >= 8) {
      const char* const last = end - 8;
      uint64_t word;
      std::memcpy(&word, last, 8);
      // Bytes before p belong to fields already taken.
      const uint64_t flags = comma_flags(word) & (~uint64_t{0} << ((p - last) * 8));
      return flags != 0 ? last + (std::countr_zero(flags) >> 3) : end;
    }
  }
  for (; p != end; ++p) {
    if (*p == ',') return p;
  }
  return end;
}

void take_fields(std::string_view line, MetaRecord& record) {
  int count = 0;
  const char* const end = line.data() + line.size();
  const char* p = line.size() > 2 ? line.data() + 2 : end;
  // Fields past the 64 slots are dropped; a field longer than 7 characters
  // keeps its first 7.
  while (count < MAX_FIELDS) {
    const char* comma = find_comma(line.data(), p, end);
    if (comma == end) break;
    record.field_starts[count] = static_cast<uint16_t>(p - line.data());
    record.field_lengths[count++] = static_cast<uint8_t>(std::min(static_cast<size_t>(comma - p), FIELD_CHARS));
    p = comma + 1;
  }
  // What follows the last comma, a last field without its comma included,
  // is not part of the record.
  record.line = line.data();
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


}  // namespace kmf2pl
