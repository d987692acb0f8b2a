// I, E, V, A, O: the page, view and attribute records.
#include "conversion/conversion.h"
#include "page/page.h"

namespace kmf2pl {

void start_plot(Conversion& cx, const MetaRecord&) {
  PlotState& s = cx.state;
  s.view_x = 0;
  s.view_y = 0;
  s.line_colour = 0;
  s.fill_colour = WHITE;
  // The plotter is taken to hold white's pen, so no pen line goes out here.
  s.pen_colour = WHITE;
  begin_line(cx).text("^IN");
  send_line(cx);
  begin_line(cx).text("B40");
  send_line(cx);
}

void end_plot(Conversion& cx, const MetaRecord&) {
  begin_line(cx).byte('H');
  send_line(cx);
}

void set_view(Conversion& cx, const MetaRecord& record) {
  cx.state.view_x = field_value(record, 1);
  cx.state.view_y = field_value(record, 2);
}

void set_line_attributes(Conversion& cx, const MetaRecord& record) {
  // Only the first character of the line type counts.
  const char* line_type = nullptr;
  switch (record.field_first(1)) {
    case '0': line_type = "L0"; break;
    case '1': line_type = "L-1"; break;
    case '2': line_type = "L-2"; break;
    case '3': line_type = "L-3"; break;
    default: break;
  }
  if (line_type != nullptr) {
    begin_line(cx).text(line_type);
    send_line(cx);
  }
  cx.state.line_colour = field_value(record, 3);
  select_pen(cx, cx.state.line_colour);
}

void set_fill_colour(Conversion& cx, const MetaRecord& record) {
  cx.state.fill_colour = field_value(record, 1);
}

}  // namespace kmf2pl
