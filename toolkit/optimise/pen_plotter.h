// A small plotter that carries out command lines and tells what the pen
// does: the meter and the drawing check listen to it.  It draws no glyphs:
// a print is reported character by character with where each cell lies.
#pragma once

#include <cstdint>
#include <string_view>

#include "command_line.h"
#include "model.h"
#include "pen_motion.h"

namespace dxygl::optimise {

struct InkStyle {
  int16_t pen = PEN_AS_FOUND;
  int16_t line_type = 0;
  int32_t line_scale = DEFAULT_LINE_SCALE;
  bool operator==(const InkStyle&) const = default;
};

struct TextLook {
  double size_mm = DEFAULT_CHAR_SIZE_MM;
  int32_t direction = 0;  // quarter turns, 0 to 3
  double slant = 0;
  bool operator==(const TextLook&) const = default;
};

class PenEvents {
 public:
  virtual ~PenEvents() = default;
  virtual void plot_started() {}
  virtual void pen_changed(int16_t /*from*/, int16_t /*to*/) {}
  // The pen moves raised.
  virtual void travelled(PenPoint /*from*/, PenPoint /*to*/) {}
  // The pen goes down where it is.
  virtual void lowered() {}
  // The pen, down, goes from one point to the other (the same point: a dot).
  virtual void drew(PenPoint /*from*/, PenPoint /*to*/, const InkStyle&) {}
  // A circle command, drawn after a raised move to its first point.
  virtual void circled(const CommandLine&, const InkStyle&) {}
  virtual void printed(PrintedChar, PenPoint /*origin*/, const TextLook&, const InkStyle&) {}
  // A line the plotter model does not know.
  virtual void unknown(std::string_view /*line*/) {}
};

class PenPlotter {
 public:
  explicit PenPlotter(PenEvents& events) : events_(events) {}

  // One line without its CR LF; terminated: it had one.
  void line(std::string_view text, bool terminated = true);
  // The same line already read (with read_command_line, and an unterminated
  // line made unknown).
  void command(const CommandLine& command, std::string_view text);

 private:
  bool set_attribute(const CommandLine& c);
  void travel_to(PenPoint p);
  void draw_to(PenPoint p);

  PenEvents& events_;
  CommandLine command_;
  InkStyle ink_;
  TextLook look_;
  PenPoint pen_;
  bool pen_down_ = false;
};

// Calls line(text, terminated) for each line of a stream.
template <typename Line>
void for_each_line(std::string_view stream, Line&& line) {
  while (!stream.empty()) {
    const size_t end = stream.find("\r\n");
    if (end == std::string_view::npos) {
      line(stream, false);
      return;
    }
    line(stream.substr(0, end), true);
    stream.remove_prefix(end + 2);
  }
}

}  // namespace dxygl::optimise
