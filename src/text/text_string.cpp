// S: single-byte text, placed character by character.
#include <string_view>

#include "commands/line_batch.h"
#include "commands/line_cursor.h"
#include "commands/packed_line.h"
#include "conversion/conversion.h"
#include "fonts/font_size.h"
#include "fonts/metrics.h"
#include "fonts/text_cache.h"
#include "numeric/int_arith.h"
#include "text/bold.h"
#include "text/text.h"

namespace kmf2pl {
namespace {

constexpr double LEAD_IN_POINTS = 0.1;

// The advances for the current font size and spacing, from the plot
// state's cache.
TextAdvances& current_advances(PlotState& st) {
  return st.text_cache.text.get(SizeAndSpacing::of(st.font_size, st.char_spacing), [&st](TextAdvances& entry) {
    entry.ready = 0;
    // A tenth of the font size goes before every character written along +x.
    entry.lead_in = trunc_to_int32(Extended::from_int(st.font_size) * Extended::from_double(LEAD_IN_POINTS) *
                                   Extended::from_float(STEPS_PER_POINT));
  });
}

// a = (w + char_spacing) * 14.1, w = size * factor as a double.
[[gnu::noinline]] void work_out_advance(TextAdvances& cache, double spacing, int width_class) {
  const double width =
      (Extended::from_int(cache.key.font_size) * Extended::from_double(width_factor(width_class))).to_double();
  cache.advances[width_class] = PreparedAdvance(
      (Extended::from_double(width) + Extended::from_double(spacing)) * Extended::from_float(STEPS_PER_POINT));
  cache.ready |= uint32_t{1} << width_class;
}

const PreparedAdvance& class_advance(TextAdvances& cache, double spacing, int width_class) {
  if ((cache.ready & (uint32_t{1} << width_class)) == 0) work_out_advance(cache, spacing, width_class);
  return cache.advances[width_class];
}

// The move command "M" x "," y and CR LF, of which only one coordinate
// changes from character to character: x when writing along +x, y along
// +y.  The rest is formatted once, and a move is stored as its two parts,
// each whole from a register.  Its steps are forced inline: they come up to
// five times per character, and as calls they would take the parts out of
// the registers each time.
class MoveLine {
 public:
  MoveLine(bool along_x, int32_t fixed) : along_x_(along_x) {
    if (along_x_) {
      fixed_ = PackedLine::join(pack_byte(',') + pack_number(fixed), PackedLine(PACKED_CRLF));
    } else {
      prefix_ = pack_byte('M') + pack_number(fixed) + pack_byte(',');
    }
  }

  // The part of the move to along that changes: "M" along, or along and
  // CR LF.
  [[gnu::always_inline]] PackedBytes varying(int32_t along) const {
    return along_x_ ? pack_byte('M') + pack_number(along) : pack_number(along) + PACKED_CRLF;
  }

  // Writes the move whose changing part is v.
  [[gnu::always_inline]] void put(LineCursor& out, PackedBytes v) const {
    if (along_x_) {
      out.packed(v).packed(fixed_);
    } else {
      out.packed(prefix_).packed(v);
    }
  }

 private:
  bool along_x_;
  PackedLine fixed_;    // along +x: "," y CR LF
  PackedBytes prefix_;  // along +y: "M" x ","
};

// The print command "P" c and CR LF.  Control characters and bytes of 0x80
// and above go out as they are.
PackedLine print_line(char c) { return PackedLine(pack_byte('P') + pack_byte(c) + PACKED_CRLF); }

// The most one character writes: four moves ("M-32768,-32768"), two shifts
// ("R-32768,0") and three prints when bold, each with its CR LF.
constexpr size_t CHARACTER_ROOM = 4 * (14 + 2) + 2 * (9 + 2) + 3 * 4;

// What places the characters of one S record: the moves along the writing
// direction, each character's advance, and the shifts of the bold strikes.
// Taken by value where the lines are written, so that its parts stay in
// registers: the stores of the lines could otherwise overwrite them, for
// all the compiler knows, and they would be read again after every line.
struct TextLayout {
  MoveLine moves;
  TextAdvances* advances;
  const WidthClasses* classes;
  double spacing;
  PackedLine shift_1;
  PackedLine shift_2;

  // The point after character c, which starts at point.
  int32_t advance(int32_t point, char c) const {
    return class_advance(*advances, spacing, (*classes)[c]).add_to(point);
  }
};

// Each writes one line at out and returns where the next goes.
template <class Lines>
LineCursor put_move(Lines& lines, LineCursor out, const MoveLine& moves, PackedBytes move) {
  moves.put(out, move);
  return lines.end_line(out);
}
template <class Lines>
LineCursor put_line(Lines& lines, LineCursor out, const PackedLine& line) {
  return lines.end_line(out.packed(line));
}
template <class Lines>
LineCursor put_print(Lines& lines, LineCursor out, const PackedLine& print) {
  return lines.end_line(out.packed_short(print));
}
// A bold strike: the move back to the character's origin, the shift and
// the print again.
template <class Lines>
LineCursor put_strike(Lines& lines, LineCursor out, const MoveLine& moves, PackedBytes move,
                      const PackedLine& shift, const PackedLine& print) {
  out = put_move(lines, out, moves, move);
  out = put_line(lines, out, shift);
  return put_print(lines, out, print);
}

// For each character: the move to its origin, the print command (bold:
// twice more the move, the shift and the print), the advance, and the move
// to the end of the advance, a group of lines.  That end, less the lead-in
// along +x, is the current point, and the next character's origin is it
// plus the lead-in again: the move that ends a character is the move that
// begins the next one.  Returns the last character's end.
template <bool Bold, class Lines>
int32_t put_characters(Lines& lines, std::string_view text, const TextLayout layout, int32_t point) {
  PackedBytes move = layout.moves.varying(point);
  LineCursor out = lines.cursor();
  for (const char c : text) {
    const PackedLine print = print_line(c);
    out = put_move(lines, out, layout.moves, move);
    out = put_print(lines, out, print);
    if constexpr (Bold) {
      out = put_strike(lines, out, layout.moves, move, layout.shift_1, print);
      out = put_strike(lines, out, layout.moves, move, layout.shift_2, print);
    }
    point = layout.advance(point, c);
    move = layout.moves.varying(point);
    out = lines.end_group(put_move(lines, out, layout.moves, move));
  }
  return point;
}

}  // namespace

void draw_text(Conversion& cx, const MetaRecord& record) {
  // An S line in numeric form has an empty text and so draws nothing.
  std::string_view text = record.text_view();
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return;

  PlotState& st = cx.state;
  const bool along_x = st.text_direction == 0;
  const bool bold = is_bold(st.font_style);
  TextAdvances& advances = current_advances(st);
  TextLayout layout{MoveLine(along_x, along_x ? st.cur_y : st.cur_x), &advances, &width_classes(st.font_code),
                    st.char_spacing, {}, {}};
  if (bold) {
    layout.shift_1 = strike_shift_line(along_x, cx.settings.hatch_pitch, 1);
    layout.shift_2 = strike_shift_line(along_x, cx.settings.hatch_pitch, 2);
  }

  const int32_t lead_in = along_x ? advances.lead_in : 0;
  int32_t& along = along_x ? st.cur_x : st.cur_y;
  int32_t end = wrap_add(along, lead_in);
  with_line_batch(cx.out, CHARACTER_ROOM, BatchLines::drawing, [&](auto& lines) {
    end = bold ? put_characters<true>(lines, text, layout, end) : put_characters<false>(lines, text, layout, end);
  });
  along = wrap_sub(end, lead_in);
}

}  // namespace kmf2pl
