// S: single-byte text, placed character by character.
#include "metafile/conversion.h"
#include "numeric/int_arith.h"
#include "text/font.h"
#include "text/metrics.h"
#include "text/text.h"

namespace kmf2pl {
namespace {

constexpr double LEAD_IN_POINTS = 0.1;

void send_move(Conversion& cx, int32_t x, int32_t y) {
  begin_line(cx).byte('M').point(x, y);
  send_line(cx);
}

void send_print(Conversion& cx, char c) {
  begin_line(cx).byte('P').byte(c);
  send_line(cx);
}

}  // namespace

void draw_text(Conversion& cx, const MetaRecord& record) {
  // An S line in numeric form has an empty text and so draws nothing.
  std::string_view text = record.text_view();
  text = text.substr(0, text.find('\0'));

  PlotState& st = cx.state;
  const bool along_x = st.text_direction == 0;
  // A tenth of the font size goes before every character written along +x.
  const int32_t lead_in = trunc_to_int32(Extended::from_int(st.font_size) * Extended::from_double(LEAD_IN_POINTS) *
                                         Extended::from_float(STEPS_PER_POINT));
  for (const char c : text) {
    if (along_x) st.cur_x = wrap_add(st.cur_x, lead_in);
    const int32_t origin_x = st.cur_x;
    const int32_t origin_y = st.cur_y;
    send_move(cx, origin_x, origin_y);
    // Control characters and bytes of 0x80 and above go out as they are.
    send_print(cx, c);
    if (is_bold(st.font_style)) {
      for (int32_t k = 1; k <= 2; ++k) {
        send_move(cx, origin_x, origin_y);
        send_strike_shift(cx, k);
        send_print(cx, c);
      }
    }

    const double width = char_width(st.font_code, st.font_size, c);
    const Extended advance =
        (Extended::from_double(width) + Extended::from_double(st.char_spacing)) * Extended::from_float(STEPS_PER_POINT);
    int32_t& along = along_x ? st.cur_x : st.cur_y;
    along = advance_point(along, advance);
    send_move(cx, st.cur_x, st.cur_y);
    if (along_x) st.cur_x = wrap_sub(st.cur_x, lead_in);
  }
}

}  // namespace kmf2pl
