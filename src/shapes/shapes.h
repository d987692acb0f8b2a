/*
 * Handlers that each draw one kind of shape record; forward declarations suffice because both
 * parameters are references.
 */
#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

void draw_circle(Conversion& cx, const MetaRecord& record);   // C
void draw_box(Conversion& cx, const MetaRecord& record);      // B
void draw_polygon(Conversion& cx, const MetaRecord& record);  // D
void draw_point(Conversion& cx, const MetaRecord& record);    // P

}  // namespace kmf2pl
