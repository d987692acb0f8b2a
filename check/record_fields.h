// Which fields each record letter reads, how, and what they are called; and
// a record line's fields in full, before the converter cuts them to its
// slots.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kmf2pl::check {

enum class FieldUse : unsigned char {
  unread,
  number,     // a signed 16-bit number
  colour,     // a number, 0 to 7
  fill_flag,  // the first character: 0 outline, 1 filled
  line_type,  // the first character: 0 to 3
  font,       // the first character: 0 to 4
  style,      // the first character: 0 to 3
  decimal,    // a decimal number with a fraction
};

// How a record of this letter uses field k.  A polygon's vertex fields are
// numbers; vertex_count is the count of vertices it draws.
FieldUse field_use(char letter, int k, int vertex_count);
// "field 3 (end x)".
std::string field_name(char letter, int k);
// One past the last field the record reads.
int fields_read(char letter, int vertex_count);
// The fill flag's field of a circle, box or polygon record; 0 for other
// letters.
int fill_flag_field(char letter);
// "circle" for C, "box" for B, "polygon" for D.
std::string_view shape_name(char letter);

// The fields of a numeric record line as the converter finds them, but
// whole and without the 64-slot limit: the text from the third character
// up to the last comma, cut at every comma.  rest is what follows the last
// comma, without the line feed.
struct LineFields {
  std::vector<std::string_view> fields;
  std::string_view rest;
};
void split_fields(std::string_view line, LineFields& out);

}  // namespace kmf2pl::check
