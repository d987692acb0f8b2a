#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

// M, N, L, T: moves and lines.
void move_to(Conversion& cx, const MetaRecord& record);    // M
void move_by(Conversion& cx, const MetaRecord& record);    // N
void draw_line(Conversion& cx, const MetaRecord& record);  // L
void line_to(Conversion& cx, const MetaRecord& record);    // T

}  // namespace kmf2pl
