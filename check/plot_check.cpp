/*
 * Follows the plot from record to record and reports what a single line cannot show: records out
 * of order, text without a font or a starting point, shapes lost to a white fill, and coordinates
 * that do not fit 16 bits. For each record, before must run ahead of the conversion, as it needs
 * the state that earlier records left, and after must follow it, to see where the current point
 * went. end closes the input. Flags kept for the whole input stop an order finding from repeating
 * at each later record.
 */
#include "check/plot_check.h"

#include <string>
#include <string_view>
#include <vector>

#include "check/line_check.h"
#include "check/record_fields.h"
#include "shapes/fill.h"

namespace kmf2pl::check {
namespace {

std::string letter_record(char letter) { return "the " + std::string(1, letter) + " record"; }

// Records that send plotter commands.
bool plots(char letter) { return std::string_view("AMNLTCBDPFSK").find(letter) != std::string_view::npos; }

bool fits_16_bits(int32_t v) { return v == low16(v); }

// A filled shape that sends nothing at all: white, and white is not filled.
bool white_fill_sends_nothing(const MetaRecord& record, const Conversion& cx) {
  // A result of 0 stands for a letter without a fill flag, as field 0 holds the letter itself.
  const int flag_field = fill_flag_field(record.letter);
  if (flag_field == 0 || record.field_first(flag_field) != FLAG_FILLED) return false;
  if (record.letter == 'D' && polygon_vertices(record) < 2) return false;
  return cx.state.fill_colour == WHITE && !cx.settings.fill_white;
}

// Whether the record sends the points of its fields at all: a shape with a
// fill flag other than 0 or 1 sends nothing, and so does a white fill.
bool sends_points(const MetaRecord& record, const Conversion& cx) {
  const int flag_field = fill_flag_field(record.letter);
  if (flag_field != 0) {
    const char flag = record.field_first(flag_field);
    if (flag != FLAG_OUTLINE && flag != FLAG_FILLED) return false;
  }
  if (record.letter == 'D' && polygon_vertices(record) < 2) return false;
  return !white_fill_sends_nothing(record, cx);
}

// The fields that hold the absolute points a record sends.
std::vector<int> point_fields(const MetaRecord& record) {
  switch (record.letter) {
    case 'M':
    case 'T':
    case 'P':
    case 'C': return {1};
    case 'L':
    case 'B': return {1, 3};
    case 'D': {
      std::vector<int> fields;
      // Vertex i has its x in field 2i + 1 and its y in the one after: vertex 1 in fields 3 and 4,
      // vertex 2 in 5 and 6.
      for (int i = 1; i <= polygon_vertices(record); ++i) fields.push_back(2 * i + 1);
      return fields;
    }
    default: return {};
  }
}

void check_wrapped_points(const MetaRecord& record, int64_t n, const Conversion& cx, Findings& findings) {
  if (!sends_points(record, cx)) return;
  std::string first;
  int more = 0;
  // Only the first number out of range is written out; later ones are counted, so three of them
  // give one text and "2 more numbers". An empty first therefore means that nothing wrapped.
  auto look = [&](int k, int32_t steps, char axis) {
    if (fits_16_bits(steps)) return;
    if (!first.empty()) {
      ++more;
      return;
    }
    first = field_name(record.letter, k) + " " + std::to_string(field_value(record, k)) + " lands at plotter " + axis +
            " " + std::to_string(steps) +
            " with the offsets and the view origin, outside -32768 to 32767: it is sent as " +
            std::to_string(low16(steps));
  };
  for (int k : point_fields(record)) {
    look(k, plot_x(cx, field_value(record, k)), 'x');
    look(k + 1, plot_y(cx, field_value(record, k + 1)), 'y');
    // A P record is looked at again 2 input units further along x, so it can be reported although
    // its own point fits.
    if (record.letter == 'P') look(k, plot_x(cx, field_value(record, k) + 2), 'x');
  }
  if (first.empty()) return;
  if (more > 0) {
    first +=
        ", and " + std::to_string(more) + (more == 1 ? " more number" : " more numbers") + " of the record wrap too";
  }
  findings.at(n, first);
}

}  // namespace

void PlotCheck::check_order(const MetaRecord& record, int64_t n) {
  const char letter = record.letter;
  if (letter == 'I') {
    started_ = true;
    ended_ = false;
    return;
  }
  if (letter == 'E') {
    if (!ended_) end_line_ = n;
    ended_ = true;
    return;
  }
  if (!plots(letter)) return;
  if (!started_ && !before_start_reported_) {
    findings_.at(
        n, letter_record(letter) + " comes before any I record: the plotter is not initialised (\"^IN\") before it");
    before_start_reported_ = true;
  }
  if (ended_ && end_line_ != 0) {
    findings_.at(n, letter_record(letter) + " comes after the E record of line " + std::to_string(end_line_) +
                        ": it is plotted after the pen has gone home");
    end_line_ = 0;
  }
}

void PlotCheck::before(const MetaRecord& record, int64_t n, const Conversion& cx) {
  check_order(record, n);
  const char letter = record.letter;
  // An S or K record that is not in the text form sends no text, so the font does not matter for
  // it.
  if ((letter == 'S' || letter == 'K') && record.is_text && !font_set_ && !font_reported_) {
    findings_.at(n, letter_record(letter) + " comes before any F record: the text is written in font 0 at 10 points");
    font_reported_ = true;
  }
  if ((letter == 'N' || letter == 'S' || letter == 'K') && !point_set_ && !point_reported_) {
    findings_.at(n, letter_record(letter) + " comes before any M record: it starts from the plotter's origin");
    point_reported_ = true;
  }
  if (letter == 'F') font_set_ = true;
  if (letter == 'M') point_set_ = true;
  if (white_fill_sends_nothing(record, cx)) {
    findings_.at(n, "the " + std::string(shape_name(letter)) +
                        " is filled with white (colour 7), which is filled only with -FW: it sends nothing, not even "
                        "its outline");
  }
  check_wrapped_points(record, n, cx, findings_);
}

void PlotCheck::after(const MetaRecord& record, int64_t n, const Conversion& cx) {
  const char letter = record.letter;
  // How far these records move the current point is known only once they are converted, so the
  // result is taken from the state. When both axes are out of range, only x is reported.
  if (letter != 'N' && letter != 'S' && letter != 'K') return;
  const int32_t x = cx.state.cur_x;
  const int32_t y = cx.state.cur_y;
  if (fits_16_bits(x) && fits_16_bits(y)) return;
  const bool x_out = !fits_16_bits(x);
  findings_.at(n, std::string("the current point moves to plotter ") + (x_out ? "x " : "y ") +
                      std::to_string(x_out ? x : y) + ", outside -32768 to 32767: it is sent as " +
                      std::to_string(low16(x_out ? x : y)));
}

void PlotCheck::end(int64_t last_line, bool anything_sent) {
  // ended_ stays set when plotting records follow the E, so such an input, already reported by
  // check_order, gets no second finding here.
  if (anything_sent && end_line_ == 0 && !ended_) {
    findings_.at(last_line, "the input ends without an E record: the plot does not end with the pen going home");
  }
}

}  // namespace kmf2pl::check
