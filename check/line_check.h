// Findings that one input line shows by itself: why it is no record, and
// what of its fields and text the conversion loses, cuts or misreads.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/findings.h"
#include "check/record_fields.h"
#include "records/record.h"

namespace kmf2pl::check {

// A line that does not begin with a record letter; an empty or blank line
// is no finding.
void check_no_record(std::string_view line, int64_t line_number, Findings& findings);

// A record, as the tokenizer cut it from the line.  fields is room that
// the caller keeps from line to line.
void check_record_line(std::string_view line, const MetaRecord& record, int64_t line_number, Findings& findings,
                       LineFields& fields);

// The vertices a polygon record draws: its count, within the 21 the
// converter draws and the vertices the record carries.
int polygon_vertices(const MetaRecord& record);

}  // namespace kmf2pl::check
