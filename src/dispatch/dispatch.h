#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

// Runs the handler of the record's letter.
void dispatch_command(Conversion& cx, const MetaRecord& record);

// I, E, V, A, O: the page, view and attribute records.
void start_plot(Conversion& cx, const MetaRecord& record);
void end_plot(Conversion& cx, const MetaRecord& record);
void set_view(Conversion& cx, const MetaRecord& record);
void set_line_attributes(Conversion& cx, const MetaRecord& record);
void set_fill_colour(Conversion& cx, const MetaRecord& record);

// M, N, L, T: moves and lines.
void move_to(Conversion& cx, const MetaRecord& record);
void move_by(Conversion& cx, const MetaRecord& record);
void draw_line(Conversion& cx, const MetaRecord& record);
void line_to(Conversion& cx, const MetaRecord& record);

}  // namespace kmf2pl
