// S: single-byte text, placed character by character.
#include <cstring>
#include <string_view>

#include "metafile/conversion.h"
#include "numeric/int_arith.h"
#include "text/font.h"
#include "text/metrics.h"
#include "text/packed_line.h"
#include "text/text.h"
#include "text/text_cache.h"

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

// Room for any line of the S record and its CR LF ("M-32768,-32768"):
// lines are stored 16 bytes at a time.
constexpr size_t LINE_ROOM = 16;

constexpr PackedBytes byte_of(char c) { return {static_cast<uint8_t>(c), 1}; }

// The move command "M" x "," y and CR LF, of which only one coordinate
// changes from character to character: x when writing along +x, y along
// +y.  The rest is formatted once, and a move is stored as its two parts,
// each whole from a register.
class MoveLine {
 public:
  MoveLine(bool along_x, int32_t fixed) : along_x_(along_x) {
    if (along_x_) {
      fixed_ = PackedLine::join(byte_of(',') + pack_number(fixed), PackedLine(PACKED_CRLF));
    } else {
      prefix_ = byte_of('M') + pack_number(fixed) + byte_of(',');
    }
  }

  // The part of the move to along that changes: "M" along, or along and
  // CR LF.
  PackedBytes varying(int32_t along) const {
    return along_x_ ? byte_of('M') + pack_number(along) : pack_number(along) + PACKED_CRLF;
  }

  // Puts the move whose changing part is v at p; returns its end.  What
  // is stored past the end stays within LINE_ROOM.
  char* put(char* p, PackedBytes v) const {
    if (along_x_) return fixed_.store(store_packed(p, v));
    return store_packed(store_packed(p, prefix_), v);
  }

 private:
  bool along_x_;
  PackedLine fixed_;     // along +x: "," y CR LF
  PackedBytes prefix_;  // along +y: "M" x ","
};

// Puts a line at p; returns its end.
char* put_line(char* p, const PackedLine& line) { return line.store(p); }

// The print command "P" c and CR LF.
PackedLine print_line(char c) { return PackedLine(byte_of('P') + byte_of(c) + PACKED_CRLF); }
char* put_print(char* p, const PackedLine& print) { return print.store_short(p); }

// The most one character puts: four moves, two shifts and three prints
// when bold, and the room that the last copy may write beyond its line.
constexpr size_t CHARACTER_ROOM = 4 * (14 + 2) + 2 * (9 + 2) + 3 * 4 + LINE_ROOM;
static_assert(14 + 2 <= LINE_ROOM);
// The lines a character puts: the move to it, its print and the move past
// it; when bold, twice more the move, the shift and the print.
constexpr int64_t CHARACTER_LINES = 3;
constexpr int64_t BOLD_CHARACTER_LINES = 9;

// The lines of one S record, put together a character at a time in place
// in the output channel and handed on a batch at a time: the same bytes in
// the same order, with no copy on the way to a file.  A printer port or
// serial device gets each line on its own instead, as every handler sends
// them.
class LineBatch {
 public:
  LineBatch(Conversion& cx, int64_t character_lines)
      : cx_(cx), per_line_(cx.out.is_device()), character_lines_(character_lines) {
    start();
  }
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;
  ~LineBatch() { send(end_); }

  // Where the next character's lines go: CHARACTER_ROOM bytes.
  char* end() const { return end_; }
  // The lines of a character, from end() to p, are made; returns end().
  char* made(char* p) {
    lines_ += character_lines_;
    if (p > send_after_) return send(p);
    end_ = p;
    return p;
  }

 private:
  static constexpr size_t BATCH_SIZE = 4096;
  static constexpr size_t DEVICE_BATCH_SIZE = 2 * CHARACTER_ROOM;

  void start() {
    data_ = per_line_ ? device_lines_ : cx_.out.reserve(BATCH_SIZE);
    end_ = data_;
    lines_ = 0;
    // A device's batch goes after every character (whose lines are never
    // empty), a file's when the next character might not fit.
    send_after_ = per_line_ ? data_ : data_ + (BATCH_SIZE - CHARACTER_ROOM);
  }

  // Sends the lines up to p and starts the next batch.
  char* send(const char* p) {
    if (p == data_) return data_;
    if (per_line_) {
      for (const char* line = data_; line != p;) {
        // A print line is "P" and any one byte; no other line holds a CR.
        const char* line_end = *line == 'P' ? line + 2 : static_cast<const char*>(std::memchr(line, '\r', LINE_ROOM));
        begin_line(cx_).text(std::string_view(line, static_cast<size_t>(line_end - line)));
        send_line(cx_);
        line = line_end + CRLF.size();
      }
    } else {
      cx_.out.commit_drawing(static_cast<size_t>(p - data_), lines_);
    }
    start();
    return data_;
  }

  Conversion& cx_;
  const bool per_line_;
  const int64_t character_lines_;
  char* data_ = nullptr;
  char* end_ = nullptr;
  int64_t lines_ = 0;
  const char* send_after_ = nullptr;
  // A device's lines, one character at a time.
  char device_lines_[DEVICE_BATCH_SIZE];
};

}  // namespace

void draw_text(Conversion& cx, const MetaRecord& record) {
  // An S line in numeric form has an empty text and so draws nothing.
  std::string_view text = record.text_view();
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return;

  PlotState& st = cx.state;
  TextAdvances& advances = current_advances(st);
  const WidthClasses& classes = width_classes(st.font_code);
  const double spacing = st.char_spacing;
  const bool along_x = st.text_direction == 0;
  const int32_t lead_in = along_x ? advances.lead_in : 0;

  // For each character: the move to its origin, the print command (bold:
  // twice more the move, the shift and the print), the advance, and the
  // move to the end of the advance.  That end, less the lead-in along +x,
  // is the current point, and the next character's origin is it plus the
  // lead-in again: the move that ends a character is the move that begins
  // the next one.
  int32_t& along = along_x ? st.cur_x : st.cur_y;
  int32_t point = wrap_add(along, lead_in);
  const MoveLine moves(along_x, along_x ? st.cur_y : st.cur_x);
  PackedBytes move = moves.varying(point);

  {
    const bool bold = is_bold(st.font_style);
    LineBatch lines(cx, bold ? BOLD_CHARACTER_LINES : CHARACTER_LINES);
    char* out = lines.end();
    if (bold) {
      // "R" ... and CR LF.
      const auto strike = [&](int32_t k) {
        char line[LINE_ROOM];
        size_t size = format_strike_shift(along_x, cx.settings.hatch_pitch, k, line);
        line[size++] = '\r';
        line[size++] = '\n';
        return PackedLine::from_text(line, size);
      };
      const PackedLine strike_1 = strike(1);
      const PackedLine strike_2 = strike(2);
      for (const char c : text) {
        // Control characters and bytes of 0x80 and above go out as they are.
        const PackedLine print = print_line(c);
        out = moves.put(out, move);
        out = put_print(out, print);
        out = moves.put(out, move);
        out = put_line(out, strike_1);
        out = put_print(out, print);
        out = moves.put(out, move);
        out = put_line(out, strike_2);
        out = put_print(out, print);
        point = class_advance(advances, spacing, classes[c]).add_to(point);
        move = moves.varying(point);
        out = lines.made(moves.put(out, move));
      }
    } else {
      for (const char c : text) {
        out = moves.put(out, move);
        out = put_print(out, print_line(c));
        point = class_advance(advances, spacing, classes[c]).add_to(point);
        move = moves.varying(point);
        out = lines.made(moves.put(out, move));
      }
    }
  }
  along = wrap_sub(point, lead_in);
}

}  // namespace kmf2pl
