#include "output/resume.h"

#include "output/stream_lines.h"
#include "numeric/chars.h"

namespace kmf2pl {
namespace {

constexpr char ESC = '\x1b';
constexpr int64_t NUMBER_MIN = -32768;
constexpr int64_t NUMBER_MAX = 32767;
// A blank in Kanji: the JIS X 0208 space.
constexpr std::string_view KANJI_BLANK = "!!";

// Calls take(n) for each signed decimal of a command's arguments, "1,-2,3,"
// (the trailing comma of a box's lines included); returns the count.
template <typename Take>
int for_each_number(std::string_view args, Take&& take) {
  int count = 0;
  size_t i = 0;
  while (i < args.size()) {
    const bool negative = args[i] == '-';
    if (negative) ++i;
    int64_t n = 0;
    while (i < args.size() && is_digit(args[i])) n = n * 10 + (args[i++] - '0');
    take(negative ? -n : n);
    ++count;
    if (i < args.size()) ++i;  // the comma
  }
  return count;
}

// The last point of a move or draw command.
bool last_point(std::string_view args, int64_t& x, int64_t& y) {
  int64_t previous = 0;
  int64_t last = 0;
  const int count = for_each_number(args, [&](int64_t n) {
    previous = last;
    last = n;
  });
  if (count < 2 || count % 2 != 0) return false;
  x = previous;
  y = last;
  return true;
}

// Where "C x,y,r,start,end" leaves the pen: at the end of its arc.  The
// converter's circles are whole turns from 0 degrees, which end a radius
// along +x from the centre; an arc that ends off a quarter turn is taken to
// end at the quarter turn before, as only floating point could say more.
bool circle_end(std::string_view args, int64_t& x, int64_t& y) {
  int64_t n[5] = {};
  const int count = for_each_number(args, [&, k = 0](int64_t v) mutable {
    if (k < 5) n[k++] = v;
  });
  if (count < 5) return false;
  int64_t sweep = n[4] - n[3];
  sweep = sweep < -360 ? -360 : sweep > 360 ? 360 : sweep;
  const int64_t turn = (((n[3] + sweep) % 360) + 360) % 360 / 90;
  static constexpr int64_t COS[4] = {1, 0, -1, 0};
  static constexpr int64_t SIN[4] = {0, 1, 0, -1};
  x = n[0] + n[2] * COS[turn];
  y = n[1] + n[2] * SIN[turn];
  return true;
}

// A print command's text as blanks: every character that draws becomes a
// space (a JIS space in Kanji); what draws nothing (control characters,
// the space itself) stays, so that the plotter moves as it did.
void add_blanks(std::string& blanks, std::string_view text) {
  bool kanji = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ESC && i + 1 < text.size() && (text[i + 1] == 'K' || text[i + 1] == 'H')) {
      kanji = text[i + 1] == 'K';
      blanks += text.substr(i, 2);
      ++i;
    } else if (kanji) {
      if (i + 1 < text.size()) blanks += KANJI_BLANK;
      ++i;
    } else {
      const auto b = static_cast<unsigned char>(c);
      blanks += b > 0x20 && b != 0x7F ? ' ' : c;
    }
  }
}

bool starts_with(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

bool sets_place(char letter) { return letter == 'M' || letter == 'D' || letter == 'C' || letter == 'H'; }

int64_t held(int64_t v) { return v < NUMBER_MIN ? NUMBER_MIN : v > NUMBER_MAX ? NUMBER_MAX : v; }

void put_line(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

void put_point_line(std::string& out, char letter, int64_t x, int64_t y) {
  out += letter;
  out += std::to_string(x);
  out += ',';
  out += std::to_string(y);
  out += "\r\n";
}

// Relative moves by (dx, dy), in steps that numbers of 16 bits can carry.
void put_relative(std::string& out, int64_t dx, int64_t dy) {
  while (dx != 0 || dy != 0) {
    const int64_t sx = held(dx);
    const int64_t sy = held(dy);
    put_point_line(out, 'R', sx, sy);
    dx -= sx;
    dy -= sy;
  }
}

// Puts the pen at place: a move there (beyond 16 bits, a move as near as
// they reach and relative moves on), the print replayed in blanks, and a
// draw to where the pen stands when it was down.
void put_place(std::string& out, const PenPlace& place) {
  put_point_line(out, 'M', held(place.x), held(place.y));
  put_relative(out, place.x - held(place.x), place.y - held(place.y));
  if (!place.blanks.empty()) put_line(out, "P" + place.blanks);
  put_relative(out, place.after_x, place.after_y);
  if (place.down) put_point_line(out, 'D', held(place.x), held(place.y));
}

}  // namespace

void follow_line(PenPlace& place, std::string_view line) {
  if (line.empty()) return;
  const std::string_view args = line.substr(1);
  int64_t x = 0;
  int64_t y = 0;
  switch (line[0]) {
    case 'M':
    case 'D':
      if (last_point(args, x, y)) place.set(x, y, line[0] == 'D');
      return;
    case 'C':
      if (circle_end(args, x, y)) place.set(x, y, false);
      return;
    case 'H':
      place.set(0, 0, false);
      return;
    case 'R': {
      int64_t* axis[2] = {place.blanks.empty() ? &place.x : &place.after_x,
                          place.blanks.empty() ? &place.y : &place.after_y};
      for_each_number(args, [&, k = 0](int64_t n) mutable { *axis[k++ % 2] += n; });
      place.down = false;
      return;
    }
    case 'P':
      add_blanks(place.blanks, args);
      place.down = false;
      return;
    case 'J':
      place.down = false;
      return;
    case '^':
      if (starts_with(line, "^IN")) place.down = false;
      return;
    default:
      return;
  }
}

const char* last_placing_line(const char* begin, const char* end) {
  for (const char* line_end = end; line_end != begin;) {
    const char* start = line_start(begin, line_end - 2);
    if (start != line_end - 2 && sets_place(*start)) return start;
    line_end = start;
  }
  return nullptr;
}

void follow_lines(PenPlace& place, const char* begin, const char* end) {
  // What came before the last line that places the pen outright no longer
  // counts.
  const char* last = last_placing_line(begin, end);
  for_each_line(last != nullptr ? last : begin, end, [&place](std::string_view line) { follow_line(place, line); });
}

void ResumeState::pass(const char* begin, const char* end) {
  // The lines are kept, not read, from the last that places the pen on:
  // mostly that line alone.
  const char* last = last_placing_line(begin, end);
  if (last != nullptr) {
    passed_.assign(last, end);
    return;
  }
  const auto size = static_cast<size_t>(end - begin);
  if (passed_.size() + size > PASSED_LIMIT) {
    follow_lines(place_, passed_.data(), passed_.data() + passed_.size());
    passed_.clear();
    follow_lines(place_, begin, end);
    return;
  }
  passed_.append(begin, size);
}

void ResumeState::note_line(std::string_view line) {
  if (line.empty()) return;
  switch (line[0]) {
    case 'J': pen_.assign(line); break;
    case 'B': scale_.assign(line); break;
    case 'L': line_type_.assign(line); break;
    case 'S': char_size_.assign(line); break;
    case 'Q': direction_.assign(line); break;
    case '^':
      if (starts_with(line, "^IN")) {
        // Initialising restores every setting but the pen in the holder.
        scale_.clear();
        line_type_.clear();
        char_size_.clear();
        direction_.clear();
        slant_.clear();
      } else if (starts_with(line, "^SL")) {
        slant_.assign(line);
      }
      break;
    default: break;
  }
}

void ResumeState::note(const char* data, size_t size, int64_t lines) {
  if (lines == 1) {
    if (may_set_state(*data)) note_line(std::string_view(data, size - 2));
    return;
  }
  for_each_line(data, data + size, [this](std::string_view line) {
    if (!line.empty() && may_set_state(line[0])) note_line(line);
  });
}

std::string ResumeState::preamble(const char* begin, const char* end) const {
  std::string out;
  // An empty line ends whatever half line the plotter may still hold; then
  // it is initialised as a plot begins, which resets every setting.
  put_line(out, "");
  put_line(out, "^IN");
  // The line scale as the stream set it since its initialisation (its own
  // initialisation sends one), and the settings that differ from what
  // initialising gives.
  if (!scale_.empty()) put_line(out, scale_.view());
  if (!pen_.empty()) {
    put_line(out, pen_.view());
  } else {
    // Appended, not "J" + ...: GCC 12 at -O3 takes that for an overlapping
    // copy (a false -Wrestrict).
    std::string pen_line = "J";
    pen_line += std::to_string(first_holder_);
    put_line(out, pen_line);
  }
  const auto put_unless = [&out](const KeptLine& line, std::string_view initial) {
    if (!line.empty() && line.view() != initial) put_line(out, line.view());
  };
  put_unless(line_type_, "L0");
  put_unless(char_size_, "S3.00");
  put_unless(direction_, "Q0");
  if (slant_.view() != "^SL") put_unless(slant_, "^SL0");
  PenPlace place = place_;
  follow_lines(place, passed_.data(), passed_.data() + passed_.size());
  follow_lines(place, begin, end);
  put_place(out, place);
  return out;
}

}  // namespace kmf2pl
