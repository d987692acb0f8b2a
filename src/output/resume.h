// What a plotter keeps from one command line to the next, followed through
// the lines that a resumed run does not send, and the preamble that brings a
// plotter back to it: the pen, the line type and scale, the character size,
// direction and slant, and where the pen stands, raised or lowered.
//
// The lines held back are followed cheaply, without reading every one: the
// kept settings come from the few lines that can set them, which the channel
// shows one by one (note), and the pen's place from the last lines only.
// When lines leave the channel's window (pass), those from the last that
// places the pen outright (a move, a draw, a circle or the home command) are
// kept as they are, mostly that one line; they are read when the preamble
// is made, with the lines still in the window.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kmf2pl {

// Where the pen stands after a run of lines, in plotter steps.
struct PenPlace {
  // The point of the last move, draw, circle or home command, with the
  // relative moves after it.
  int64_t x = 0;
  int64_t y = 0;
  // What was printed from there: its characters as blanks, which move the
  // pen as far as the print did and draw nothing.  The plotter itself works
  // out how far, exactly as it did for the print.
  std::string blanks;
  // Relative moves after the print.
  int64_t after_x = 0;
  int64_t after_y = 0;
  bool down = false;

  // Placed outright at (x, y); the blanks keep their room.
  void set(int64_t to_x, int64_t to_y, bool pen_down) {
    x = to_x;
    y = to_y;
    blanks.clear();
    after_x = 0;
    after_y = 0;
    down = pen_down;
  }
  bool operator==(const PenPlace&) const = default;
};

// Follows one command line (without its CR LF).
void follow_line(PenPlace& place, std::string_view line);

// Follows the whole lines [begin, end): in effect only those from the last
// that places the pen outright.
void follow_lines(PenPlace& place, const char* begin, const char* end);

// A command line that sets what the plotter keeps, copied without an
// allocation: the longest the converter sends is a size command,
// "S-1234.56", and a pen line of five digits and a sign.
class KeptLine {
 public:
  static constexpr size_t CAPACITY = 15;
  void assign(std::string_view line) {
    size_ = static_cast<uint8_t>(line.size() < CAPACITY ? line.size() : CAPACITY);
    std::memcpy(bytes_.data(), line.data(), size_);
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(bytes_.data(), size_); }

 private:
  std::array<char, CAPACITY> bytes_{};
  uint8_t size_ = 0;
};

// Whether a line that begins with c may set what the plotter keeps.
constexpr bool may_set_state(char c) {
  return c == 'J' || c == 'B' || c == 'L' || c == 'S' || c == 'Q' || c == '^';
}

class ResumeState {
 public:
  // first_holder: the pen the stream takes to be in the holder before its
  // first pen command.
  explicit ResumeState(int32_t first_holder) : first_holder_(first_holder) {}

  // Lines that may set what the plotter keeps; size bytes, lines of them.
  void note(const char* data, size_t size, int64_t lines);
  // One such line, without its CR LF.
  void note_line(std::string_view line);
  // Lines that leave the window, after every line noted among them.
  void pass(const char* begin, const char* end);

  // The preamble for the state after the lines passed and [begin, end).
  std::string preamble(const char* begin, const char* end) const;

 private:
  int32_t first_holder_;
  KeptLine pen_;  // the last pen command, which initialising keeps
  // The last of each since the last initialisation.
  KeptLine scale_;
  KeptLine line_type_;
  KeptLine char_size_;
  KeptLine direction_;
  KeptLine slant_;
  // Where the lines passed leave the pen: place_, then passed_ followed.
  // Lines passed without one that places the pen outright are kept up to
  // PASSED_LIMIT bytes, then followed.
  static constexpr size_t PASSED_LIMIT = 64 * 1024;
  PenPlace place_;
  std::string passed_;
};

}  // namespace kmf2pl
