// What a plotter keeps from one command line to the next, followed through
// the lines that a resumed run does not send, and the preamble that brings a
// plotter back to it: the pen, the line type and scale, the character size,
// direction and slant, and where the pen stands, raised or lowered.
//
// The lines held back are followed cheaply, without reading every one: the
// kept settings come from the few lines that can set them, which the channel
// shows one by one (note), and the pen's place from the last of the lines
// still in the channel's window, read backward to the last one that places
// the pen outright (a move, a draw, a circle or the home command); older
// lines are folded in only when they leave the window (pass).
#pragma once

#include <cstdint>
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

  bool operator==(const PenPlace&) const = default;
};

// Follows one command line (without its CR LF).
void follow_line(PenPlace& place, std::string_view line);

// The place after [begin, end), whole lines, starting from from.
PenPlace place_after(const PenPlace& from, const char* begin, const char* end);

class ResumeState {
 public:
  // first_holder: the pen the stream takes to be in the holder before its
  // first pen command.
  explicit ResumeState(int32_t first_holder) : first_holder_(first_holder) {}

  // Lines that may set what the plotter keeps; size bytes, lines of them.
  void note(const char* data, size_t size, int64_t lines);
  // Lines that leave the window, after every line noted among them.
  void pass(const char* begin, const char* end) { place_ = place_after(place_, begin, end); }

  // The preamble for the state after the lines passed and [begin, end).
  std::string preamble(const char* begin, const char* end) const;

 private:
  void note_line(std::string_view line);

  int32_t first_holder_;
  std::string pen_;  // the last pen command, which initialising keeps
  // The last of each since the last initialisation.
  std::string scale_;
  std::string line_type_;
  std::string char_size_;
  std::string direction_;
  std::string slant_;
  PenPlace place_;  // after the lines passed
};

}  // namespace kmf2pl
