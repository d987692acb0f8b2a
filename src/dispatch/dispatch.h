#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

// Runs the handler of the record's letter.
void dispatch_command(Conversion& cx, const MetaRecord& record);

}  // namespace kmf2pl
