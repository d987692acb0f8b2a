// K: Japanese text, sent whole between the plotter's Kanji-in and Kanji-out
// sequences.
#include <string_view>

#include "metafile/conversion.h"
#include "numeric/int_arith.h"
#include "text/font.h"
#include "text/metrics.h"
#include "text/sjis.h"
#include "text/text.h"

namespace kmf2pl {
namespace {

constexpr std::string_view KANJI_IN = "\x1bK";
constexpr std::string_view KANJI_OUT = "\x1bH";

// Baseline offset in plotter steps: size * 0.265 (stored as a double), then
// * 0.25 / 0.025.
constexpr double BASELINE_FACTOR = 0.265;
constexpr double BASELINE_SCALE = 0.25;
constexpr double BASELINE_STEP_MM = 0.025;
// Millimetres per point of a Kanji character: one and a half times POINT_MM.
constexpr double KANJI_POINT_MM = 0.5292;
// Advance of one Kanji character as a fraction of the font size.
constexpr double KANJI_ADVANCE = 0.8;

int32_t baseline_offset(int32_t font_size) {
  const double t = (Extended::from_int(font_size) * Extended::from_double(BASELINE_FACTOR)).to_double();
  return low16(trunc_to_int32(Extended::from_double(t) * Extended::from_double(BASELINE_SCALE) /
                              Extended::from_double(BASELINE_STEP_MM)));
}

void send_kanji_print(Conversion& cx, std::string_view jis) {
  begin_line(cx).byte('P').text(KANJI_IN).text(jis).text(KANJI_OUT);
  send_line(cx);
}

}  // namespace

void draw_kanji(Conversion& cx, const MetaRecord& record) {
  // A K line in numeric form carries no text: nothing is sent and the
  // current point stays.
  if (!record.is_text) return;
  std::string_view text = record.text_view();
  text = text.substr(0, text.find('\0'));

  PlotState& st = cx.state;
  const bool along_x = st.text_direction == 0;
  int32_t origin_x = st.cur_x;
  int32_t origin_y = st.cur_y;

  // The text sits below the current point (left of it along +y).  A
  // negative size gives a negative offset, sent as one signed number so
  // that the move stays readable ("R0,21", not "R0,--21").
  const int32_t offset = baseline_offset(st.font_size);
  if (along_x) {
    CommandBuffer& line = begin_line(cx).text("R0,");
    if (offset >= 0) {
      line.byte('-').number(offset);
    } else {
      line.number(wrap_sub(0, offset));
    }
    send_line(cx);
    origin_y = wrap_sub(origin_y, offset);
  } else {
    begin_line(cx).byte('R').number(offset).text(",0");
    send_line(cx);
    origin_x = wrap_add(origin_x, offset);
  }

  send_size_command(cx, Extended::from_double(font_char_size(st.font_code, st.font_style, st.font_size)) *
                            Extended::from_double(KANJI_POINT_MM));

  // The conversion depends on the text alone, so the bold strikes reuse it.
  char jis[JIS_BUFFER_SIZE];
  const std::string_view jis_text(jis, sjis_to_jis(text, jis));
  send_kanji_print(cx, jis_text);
  if (is_bold(st.font_style)) {
    for (int32_t k = 1; k <= 2; ++k) {
      begin_line(cx).byte('M').point(origin_x, origin_y);
      send_line(cx);
      send_strike_shift(cx, k);
      send_kanji_print(cx, jis_text);
    }
  }

  // Counted in bytes, so invalid pairs advance as far as valid ones; the
  // spacing is added once for the whole text.
  const int32_t characters = static_cast<int32_t>(text.size() / 2);
  const Extended advance =
      (Extended::from_int(wrap_mul(characters, st.font_size)) * Extended::from_double(KANJI_ADVANCE) +
       Extended::from_double(st.char_spacing)) *
      Extended::from_float(STEPS_PER_POINT);
  int32_t& along = along_x ? st.cur_x : st.cur_y;
  along = advance_point(along, advance);
  begin_line(cx).byte('M').point(st.cur_x, st.cur_y);
  send_line(cx);
}

}  // namespace kmf2pl
