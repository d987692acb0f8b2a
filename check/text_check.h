// Findings in the text records S and K: the text form, and text in an
// encoding the record does not take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/findings.h"
#include "records/record.h"

namespace kmf2pl::check {

// An S or K line in the text form, as the tokenizer cut it into record.
void check_text_record(std::string_view line, const MetaRecord& record, int64_t line_number, Findings& findings);

// How text reads as UTF-8: valid with at least one character of two bytes
// or more, the longest such character, and whether it holds Japanese kana,
// punctuation or full-width forms.
struct Utf8Shape {
  bool valid = false;
  size_t longest = 0;
  bool japanese = false;
};
Utf8Shape utf8_shape(std::string_view text);

}  // namespace kmf2pl::check
