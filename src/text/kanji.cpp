// K: Japanese text, sent whole between the plotter's Kanji-in and Kanji-out
// sequences.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "metafile/conversion.h"
#include "numeric/int_arith.h"
#include "text/font.h"
#include "text/metrics.h"
#include "text/sjis.h"
#include "text/text_cache.h"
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

// The lines of one K record, put together in place in the output channel
// and then sent: at once to a file, memory or nowhere, one by one to a
// printer port or serial device, as every handler sends them.
class KanjiLines {
 public:
  // The longest record: three print commands of the longest JIS string and
  // seven short lines.
  static constexpr size_t MAX_LINES = 10;
  static constexpr size_t SIZE = 3 * (1 + 2 + (JIS_BUFFER_SIZE - 2) + 2 + 2) + 7 * 32;

  explicit KanjiLines(Conversion& cx)
      : cx_(cx), per_line_(cx.out.is_device()), data_(per_line_ ? device_lines_ : cx.out.reserve(SIZE)) {}
  KanjiLines(const KanjiLines&) = delete;
  KanjiLines& operator=(const KanjiLines&) = delete;

  KanjiLines& text(std::string_view s) {
    std::memcpy(data_ + size_, s.data(), s.size());
    size_ += s.size();
    return *this;
  }
  KanjiLines& byte(char c) {
    data_[size_++] = c;
    return *this;
  }
  KanjiLines& number(int32_t v) {
    size_ += format_number(v, data_ + size_);
    return *this;
  }
  void end_line() {
    ends_[count_++] = size_;
    text(CRLF);
  }
  // Ends the size command, the one line of the record that sets what the
  // plotter keeps.
  void end_size_line(size_t start) {
    size_line_ = OutputChannel::SettingLine{static_cast<int64_t>(count_), start, size_ - start};
    end_line();
  }
  size_t size() const { return size_; }

  void send() {
    if (!per_line_) {
      cx_.out.commit_drawing(size_, static_cast<int64_t>(count_), size_line_);
      return;
    }
    size_t start = 0;
    for (size_t k = 0; k < count_; ++k) {
      begin_line(cx_).text(std::string_view(data_ + start, ends_[k] - start));
      send_line(cx_);
      start = ends_[k] + CRLF.size();
    }
  }

 private:
  Conversion& cx_;
  const bool per_line_;
  char* const data_;
  size_t size_ = 0;
  size_t count_ = 0;
  size_t ends_[MAX_LINES];  // where each line's CR LF begins
  OutputChannel::SettingLine size_line_{};
  char device_lines_[SIZE];
};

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

void put_kanji_print(KanjiLines& lines, std::string_view jis) {
  lines.byte('P').text(KANJI_IN).text(jis).text(KANJI_OUT).end_line();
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
  KanjiLines lines(cx);

  // The text sits below the current point (left of it along +y).  A
  // negative size gives a negative offset, sent as one signed number so
  // that the move stays readable ("R0,21", not "R0,--21").
  const KanjiMetrics& metrics = current_kanji_metrics(st);
  const int32_t offset = metrics.baseline_offset;
  if (along_x) {
    lines.text("R0,");
    if (offset >= 0) {
      lines.byte('-').number(offset);
    } else {
      lines.number(wrap_sub(0, offset));
    }
    lines.end_line();
    origin_y = wrap_sub(origin_y, offset);
  } else {
    lines.byte('R').number(offset).text(",0").end_line();
    origin_x = wrap_add(origin_x, offset);
  }

  const size_t size_line = lines.size();
  lines.text(std::string_view(metrics.size_command, metrics.size_command_length)).end_size_line(size_line);

  // The conversion depends on the text alone, so the bold strikes reuse it.
  char jis[JIS_BUFFER_SIZE];
  const std::string_view jis_text(jis, sjis_to_jis(text, jis));
  put_kanji_print(lines, jis_text);
  if (is_bold(st.font_style)) {
    for (int32_t k = 1; k <= 2; ++k) {
      lines.byte('M').number(origin_x).byte(',').number(origin_y).end_line();
      char shift[16];
      lines.text(std::string_view(shift, format_strike_shift(along_x, cx.settings.hatch_pitch, k, shift))).end_line();
      put_kanji_print(lines, jis_text);
    }
  }

  // Counted in bytes, so invalid pairs advance as far as valid ones; the
  // spacing is added once for the whole text.
  const int32_t characters = static_cast<int32_t>(text.size() / 2);
  int32_t& along = along_x ? st.cur_x : st.cur_y;
  along = kanji_advance(st, characters).add_to(along);
  lines.byte('M').number(st.cur_x).byte(',').number(st.cur_y).end_line();
  lines.send();
}

}  // namespace kmf2pl
