#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

// I, E, V, A, O: the page, view and attribute records.
void start_plot(Conversion& cx, const MetaRecord& record);           // I
void end_plot(Conversion& cx, const MetaRecord& record);             // E
void set_view(Conversion& cx, const MetaRecord& record);             // V
void set_line_attributes(Conversion& cx, const MetaRecord& record);  // A
void set_fill_colour(Conversion& cx, const MetaRecord& record);      // O

}  // namespace kmf2pl
