// F: font selection.
#include <string_view>

#include "conversion/conversion.h"
#include "fonts/font_size.h"
#include "numeric/decimal.h"
#include "text/text.h"

namespace kmf2pl {

void set_font(Conversion& cx, const MetaRecord& record) {
  PlotState& st = cx.state;
  st.font_code = record.field_first(1);
  st.font_style = record.field_first(2);
  select_pen(cx, field_value(record, 5));

  st.font_size = field_value(record, 3);
  // Code, style and size form the cache key, so all three must be stored before this lookup.
  const SizeCommand& size = st.text_cache.size_commands.get(
      FontAndSize{st.font_code, st.font_style, st.font_size}, [&st](SizeCommand& entry) {
        entry.length = static_cast<uint8_t>(
            format_font_size_command(st.font_code, st.font_style, st.font_size, POINT_MM, entry.text));
      });
  begin_line(cx).text(std::string_view(size.text, size.length));
  send_line(cx);

  // Nothing is sent for the spacing; draw_text and draw_kanji add it to their advances.
  st.char_spacing = parse_decimal(record.field(4));

  // Zero writes along +x; draw_text and draw_kanji take any other value as +y.
  st.text_direction = field_value(record, 6);
  begin_line(cx).byte('Q').number(st.text_direction);
  send_line(cx);

  // Styles 0 and 1 send a zero slant, or an earlier one would persist; bold comes from repeated
  // strikes.
  switch (st.font_style) {
    case '0':
    case '1':
      begin_line(cx).text("^SL0");
      send_line(cx);
      break;
    case '2':
    case '3':
      begin_line(cx).text("^SL0.2");
      send_line(cx);
      break;
    default:  // no slant command
      break;
  }
}

}  // namespace kmf2pl
