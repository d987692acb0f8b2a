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

// Bit i set where chunk[i] is a comma, for a chunk of up to 64 characters
// of a line that starts at begin.  Every word of the chunk is looked at
// independently of the others, so the search for one field does not wait
// for the one before.  Eight bytes at a time where the host is
// little-endian, as every supported one is: the last few through one word
// that ends with the chunk.
uint64_t comma_mask(const char* begin, const char* chunk, size_t size) {
  uint64_t mask = 0;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ONES = 0x0101010101010101u;
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Fu;
    // One bit per byte, bit k for byte k, where that byte is a comma.
    const auto commas = [](const char* p) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t x = word ^ (ONES * ',');
      // The top bit of each byte that is a comma, exactly; gathered into
      // the top byte by a product with no carries.
      const uint64_t flags = ~(((x & LOW7) + LOW7) | x | LOW7);
      return ((flags >> 7) * 0x0102040810204080u) >> 56;
    };
    for (; size - i >= 8; i += 8) mask |= commas(chunk + i) << i;
    if (i == size) return mask;
    if (chunk + size - begin >= 8) {
      // Bytes before i were taken already.
      const size_t tail = size - i;
      return mask | (commas(chunk + size - 8) >> (8 - tail)) << i;
    }
  }
  for (; i < size; ++i) mask |= uint64_t{chunk[i] == ','} << i;
  return mask;
}

void take_fields(std::string_view line, MetaRecord& record) {
  int count = 0;
  const char* const begin = line.data();
  // Fields start at the third character.  Fields past the 64 slots are
  // dropped; a field longer than 7 characters keeps its first 7.
  size_t start = 2;
  for (size_t chunk = 0; chunk < line.size() && count < MAX_FIELDS; chunk += 64) {
    const size_t size = line.size() - chunk < 64 ? line.size() - chunk : 64;
    uint64_t mask = comma_mask(begin, begin + chunk, size);
    // Commas before the first field (the letter's separator) end nothing.
    if (chunk == 0) mask &= ~uint64_t{3};
    for (; mask != 0 && count < MAX_FIELDS; mask &= mask - 1) {
      const size_t comma = chunk + static_cast<size_t>(std::countr_zero(mask));
      record.field_starts[count] = static_cast<uint16_t>(start);
      record.field_lengths[count++] = static_cast<uint8_t>(std::min(comma - start, FIELD_CHARS));
      start = comma + 1;
    }
  }
  // What follows the last comma, a last field without its comma included,
  // is not part of the record.
  record.line = begin;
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
