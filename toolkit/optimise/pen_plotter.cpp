/*
 * Carries out parsed plotter commands and reports what the pen does. A line is read into a reused
 * command, tried first as a setting of ink or lettering, and otherwise handled as a motion, a
 * reset or an unknown line. Motions hand the listener the old position before storing the new one,
 * so that order must stay.
 */
#include "pen_plotter.h"

namespace dxygl::optimise {

void PenPlotter::travel_to(PenPoint p) {
  pen_down_ = false;
  events_.travelled(pen_, p);
  pen_ = p;
}

void PenPlotter::draw_to(PenPoint p) {
  // Lowering is reported once per stroke; later draws find the pen already down.
  if (!pen_down_) {
    pen_down_ = true;
    events_.lowered();
  }
  events_.drew(pen_, p, ink_);
  pen_ = p;
}

void PenPlotter::line(std::string_view text, bool terminated) {
  read_command_line(text, command_);
  if (!terminated) command_.kind = LineKind::unknown;
  command(command_, text);
}

bool PenPlotter::set_attribute(const CommandLine& c) {
  const auto& n = c.numbers;
  switch (c.kind) {
    case LineKind::select_pen:
      // Selecting the pen already held reports no change, yet still raises it.
      if (n[0] != ink_.pen) events_.pen_changed(ink_.pen, static_cast<int16_t>(n[0]));
      ink_.pen = static_cast<int16_t>(n[0]);
      pen_down_ = false;
      return true;
    case LineKind::line_type:
      ink_.line_type = static_cast<int16_t>(n[0]);
      return true;
    case LineKind::line_scale:
      ink_.line_scale = n[0];
      return true;
    case LineKind::char_size:
      look_.size_mm = c.value;
      return true;
    case LineKind::direction:
      look_.direction = quarter_turns(n[0]);
      return true;
    case LineKind::slant:
      look_.slant = c.value;
      return true;
    default:
      return false;
  }
}

void PenPlotter::command(const CommandLine& c, std::string_view text) {
  if (set_attribute(c)) return;
  const auto& n = c.numbers;
  switch (c.kind) {
    case LineKind::initialise:
      // The held pen and its position outlast the reset.
      ink_ = InkStyle{ink_.pen};
      look_ = TextLook{};
      pen_down_ = false;
      events_.plot_started();
      return;
    case LineKind::home:
      travel_to({0, 0});
      return;
    case LineKind::move:
      for (size_t i = 0; i + 1 < n.size(); i += 2) travel_to({static_cast<double>(n[i]), static_cast<double>(n[i + 1])});
      return;
    case LineKind::relative_move:
      // Each pair starts where the last one ended: from (10, 10), the numbers 5, 0, 0, 5 lead to
      // (15, 10), then (15, 15). An odd last number is ignored.
      for (size_t i = 0; i + 1 < n.size(); i += 2) travel_to({pen_.x + n[i], pen_.y + n[i + 1]});
      return;
    case LineKind::draw:
      for (size_t i = 0; i + 1 < n.size(); i += 2) draw_to({static_cast<double>(n[i]), static_cast<double>(n[i + 1])});
      return;
    case LineKind::circle: {
      const CircleChords chords(n.data(), n.size());
      travel_to(chords.first());
      events_.lowered();
      events_.circled(c, ink_);
      pen_ = chords.last();
      pen_down_ = false;
      return;
    }
    case LineKind::print: {
      const TextFrame frame = TextFrame::of(look_.size_mm, look_.direction, look_.slant);
      for_each_printed_char(c.argument, [&](PrintedChar ch) {
        events_.printed(ch, pen_, look_, ink_);
        // At the default size a cell is 3 / 0.025 = 120 steps.
        pen_ = frame.next_cell(pen_);
      });
      pen_down_ = false;
      return;
    }
    case LineKind::unknown:
      events_.unknown(text);
      return;
    default:
      return;
  }
}

}  // namespace dxygl::optimise
