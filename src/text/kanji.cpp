// K: Japanese text, sent whole between the plotter's Kanji-in and Kanji-out
// sequences.
#include <cstdint>
#include <string_view>

#include "commands/line_batch.h"
#include "commands/line_cursor.h"
#include "conversion/conversion.h"
#include "fonts/font_size.h"
#include "fonts/metrics.h"
#include "fonts/sjis.h"
#include "fonts/text_cache.h"
#include "numeric/int_arith.h"
#include "text/bold.h"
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

// The constants of the advance, converted once.
Extended kanji_advance_factor() {
  static const Extended factor = Extended::from_double(KANJI_ADVANCE);
  return factor;
}
Extended steps_per_point() {
  static const Extended steps = Extended::from_float(STEPS_PER_POINT);
  return steps;
}

int32_t baseline_offset(int32_t font_size) {
  const double t = (Extended::from_int(font_size) * Extended::from_double(BASELINE_FACTOR)).to_double();
  return low16(trunc_to_int32(Extended::from_double(t) * Extended::from_double(BASELINE_SCALE) /
                              Extended::from_double(BASELINE_STEP_MM)));
}

// The baseline offset and the size command for the current font code,
// style and size, from the plot state's cache.
const KanjiMetrics& current_kanji_metrics(PlotState& st) {
  return st.text_cache.kanji.get(FontAndSize{st.font_code, st.font_style, st.font_size}, [&st](KanjiMetrics& entry) {
    entry.baseline_offset = baseline_offset(st.font_size);
    entry.size_command_length = static_cast<uint8_t>(
        format_font_size_command(st.font_code, st.font_style, st.font_size, KANJI_POINT_MM, entry.size_command));
  });
}

// The most one K record writes: the baseline move ("R0,-32768"), the size
// command, three print commands of the longest JIS string between the
// Kanji-in and Kanji-out sequences, two moves and two shifts for the bold
// strikes, and the advance move, each with its CR LF.
constexpr size_t MOVE_CHARS = 1 + 2 * MAX_NUMBER_CHARS + 1;
constexpr size_t PRINT_CHARS = 1 + KANJI_IN.size() + (JIS_BUFFER_SIZE - 1) + KANJI_OUT.size();
constexpr size_t KANJI_ROOM = (4 + MAX_NUMBER_CHARS) + SIZE_COMMAND_CHARS + 3 * PRINT_CHARS +
                              2 * (MOVE_CHARS + (3 + MAX_NUMBER_CHARS)) + MOVE_CHARS + 7 * CRLF.size();

// The advance of a text of the given count of characters for the current
// font size and spacing, from the plot state's cache.
static_assert(TEXT_BUFFER_SIZE / 2 <= KANJI_COUNTS);
const PreparedAdvance& kanji_advance(PlotState& st, int32_t characters) {
  KanjiAdvances& cache = st.text_cache.kanji_advances.get(
      SizeAndSpacing::of(st.font_size, st.char_spacing), [](KanjiAdvances& entry) {
        for (uint64_t& word : entry.ready) word = 0;
      });
  uint64_t& ready = cache.ready[characters / 64];
  const uint64_t bit = uint64_t{1} << (characters % 64);
  if ((ready & bit) == 0) {
    cache.of[characters] = PreparedAdvance((Extended::from_int(wrap_mul(characters, st.font_size)) *
                                                kanji_advance_factor() +
                                            Extended::from_double(st.char_spacing)) *
                                           steps_per_point());
    ready |= bit;
  }
  return cache.of[characters];
}

// Each writes one line at out and returns where the next goes.
template <class Lines>
LineCursor put_kanji_print(Lines& lines, LineCursor out, std::string_view jis) {
  return lines.end_line(out.byte('P').text(KANJI_IN).text(jis).text(KANJI_OUT).crlf());
}

template <class Lines>
LineCursor put_move(Lines& lines, LineCursor out, int32_t x, int32_t y) {
  return lines.end_line(out.byte('M').point(x, y).crlf());
}

// The text sits below the current point (left of it along +y).  A negative
// size gives a negative offset, sent as one signed number so that the move
// stays readable ("R0,21", not "R0,--21").
template <class Lines>
LineCursor put_baseline_move(Lines& lines, LineCursor out, bool along_x, int32_t offset) {
  if (!along_x) {
    out.byte('R').number(offset).text(",0");
  } else if (offset >= 0) {
    out.text("R0,-").number(offset);
  } else {
    out.text("R0,").number(wrap_sub(0, offset));
  }
  return lines.end_line(out.crlf());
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
  const KanjiMetrics& metrics = current_kanji_metrics(st);
  const int32_t offset = metrics.baseline_offset;
  // The bold strikes start again where the baseline move led.
  const int32_t origin_x = along_x ? st.cur_x : wrap_add(st.cur_x, offset);
  const int32_t origin_y = along_x ? wrap_sub(st.cur_y, offset) : st.cur_y;
  // The conversion depends on the text alone, so the bold strikes reuse it.
  char jis[JIS_BUFFER_SIZE];
  const std::string_view jis_text(jis, sjis_to_jis(text, jis));
  // Counted in bytes, so invalid pairs advance as far as valid ones; the
  // spacing is added once for the whole text.
  int32_t& along = along_x ? st.cur_x : st.cur_y;
  along = kanji_advance(st, static_cast<int32_t>(text.size() / 2)).add_to(along);

  with_line_batch(cx.out, KANJI_ROOM, BatchLines::any_kind, [&](auto& lines) {
    LineCursor out = put_baseline_move(lines, lines.cursor(), along_x, offset);
    out = lines.end_line(out.text(std::string_view(metrics.size_command, metrics.size_command_length)).crlf());
    out = put_kanji_print(lines, out, jis_text);
    if (is_bold(st.font_style)) {
      for (int32_t k = 1; k <= 2; ++k) {
        out = put_move(lines, out, origin_x, origin_y);
        out = lines.end_line(out.packed(strike_shift_line(along_x, cx.settings.hatch_pitch, k)));
        out = put_kanji_print(lines, out, jis_text);
      }
    }
    lines.end_group(put_move(lines, out, st.cur_x, st.cur_y));
  });
}

}  // namespace kmf2pl
