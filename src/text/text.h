/*
 * Handlers for the text records; set_font stores the attributes the other two draw with.
 */
#pragma once

namespace kmf2pl {

struct Conversion;
struct MetaRecord;

void set_font(Conversion& cx, const MetaRecord& record);    // F
void draw_text(Conversion& cx, const MetaRecord& record);   // S
void draw_kanji(Conversion& cx, const MetaRecord& record);  // K

}  // namespace kmf2pl
