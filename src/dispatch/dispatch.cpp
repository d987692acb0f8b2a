/*
 * Hands each record to one handler chosen by its letter; what must last between records, such as
 * the pen colour, travels in cx.
 */
#include "dispatch/dispatch.h"

#include "moves/moves.h"
#include "page/page.h"
#include "records/record.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace kmf2pl {

// Returns no status: convert_lines learns of failed output from cx.out.failed() before it reads
// the next line.
void dispatch_command(Conversion& cx, const MetaRecord& record) {
  switch (record.letter) {
    case 'I': start_plot(cx, record); break;
    case 'E': end_plot(cx, record); break;
    case 'V': set_view(cx, record); break;
    case 'A': set_line_attributes(cx, record); break;
    case 'O': set_fill_colour(cx, record); break;
    case 'M': move_to(cx, record); break;
    case 'N': move_by(cx, record); break;
    case 'L': draw_line(cx, record); break;
    case 'T': line_to(cx, record); break;
    case 'C': draw_circle(cx, record); break;
    case 'B': draw_box(cx, record); break;
    case 'D': draw_polygon(cx, record); break;
    case 'P': draw_point(cx, record); break;
    case 'F': set_font(cx, record); break;
    case 'S': draw_text(cx, record); break;
    case 'K': draw_kanji(cx, record); break;
    case 'X':  // no action
    case '%':  // the run has echoed the comment
    // Letters match exactly, so 'l' lands here, not at 'L', and is skipped without a message.
    default: break;
  }
}

}  // namespace kmf2pl
