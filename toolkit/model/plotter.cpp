/*
 * Carries out one command at a time: execute announces it to the sink, then picks the handler that
 * reports the motion and updates the state. Moves, strokes, arcs and characters are reported while
 * the state still holds the old pen position, and the pen advances afterwards. Circles and
 * characters share point buffers that the next one overwrites, so a sink must copy what it keeps.
 */
#include "model/plotter.h"

#include <algorithm>

#include "model/arc_chords.h"
#include "model/cell.h"

namespace dxygl {

Plotter::Plotter(Sink& sink, int first_holder) : Plotter(sink, initial_state(first_holder)) {}

Plotter::Plotter(Sink& sink, const PlotterState& start) : sink_(sink), state_(start) {}

void Plotter::initialise() {
  // The pen and its place stay.
  state_ = PlotterState{.holder = state_.holder, .pen = state_.pen};
  sink_.initialise(state_);
}

void Plotter::select_pen(int holder) {
  sink_.select_pen(state_.holder, holder);
  state_.holder = holder;
  // The next draw lowers the pen again, even if the same holder was selected.
  state_.pen_down = false;
}

void Plotter::move_to(Point to) {
  sink_.move(state_.pen, to);
  state_.pen = to;
  state_.pen_down = false;
}

void Plotter::moves(const std::vector<int32_t>& n, bool relative) {
  for (size_t i = 0; i + 1 < n.size(); i += 2) {
    // Relative pairs add up, since move_to has already advanced the pen: from (0, 0), the numbers
    // 10, 0, 0, 5 visit (10, 0) and (10, 5).
    move_to(relative ? Point{state_.pen.x + n[i], state_.pen.y + n[i + 1]}
                     : Point{static_cast<double>(n[i]), static_cast<double>(n[i + 1])});
  }
}

void Plotter::draw(const std::vector<int32_t>& n) {
  // Needs at least one point, as size() - 1 below would wrap on none. pen_down is read before it
  // is set, so a draw right after another does not lower the pen.
  const Stroke stroke{state_.pen, n, state_.style(), !state_.pen_down};
  sink_.stroke(stroke);
  state_.pen = stroke.point(stroke.size() - 1);
  state_.pen_down = true;
}

void Plotter::circle(const std::vector<int32_t>& n) {
  // The sweep keeps its sign but is held to one turn: 0 to 720 becomes 360, 90 to 0 stays -90.
  Arc arc{.from = state_.pen,
          .centre_x = n[0],
          .centre_y = n[1],
          .radius = n[2],
          .start_degrees = n[3],
          .end_degrees = n[4],
          .chord_degrees = n.size() > 5 ? n[5] : DEFAULT_CHORD_DEGREES,
          .sweep_degrees = std::clamp(static_cast<double>(n[4] - n[3]), -360.0, 360.0),
          .style = state_.style()};
  chord_points(arc, points_, chord_directions_);
  // The span is taken after chord_points has filled the buffer, because growing it can move its
  // storage.
  arc.chords = points_;
  sink_.arc(arc);
  state_.pen = points_.back();
  state_.pen_down = false;
}

void Plotter::print(const std::vector<PrintedChar>& text) {
  CellFrame frame = cell_frame(state_);
  // Characters are drawn solid whatever the line type.
  const InkStyle style{state_.holder, 0, state_.line_scale};
  for (const PrintedChar& code : text) {
    Character ch{.code = code, .origin = frame.origin, .size_mm = state_.char_size_mm,
                 .direction = state_.direction, .slant = state_.slant, .from = state_.pen,
                 .next = frame.at(frame.cell, 0), .style = style};
    // The font's glyph is valid only until its next call, so it is placed and reported within this
    // pass of the loop.
    if (outline_font_ != nullptr && wants_outline(code)) ch.outline = outline_font_->outline(code);
    ch.shape = character_strokes(code, ch.outline, frame, points_, stroke_ends_);
    if (ch.outline != nullptr) ch.placement = outline_placement(*ch.outline, frame);
    ch.points = points_;
    ch.stroke_ends = stroke_ends_;
    sink_.character(ch);
    // A character without strokes, such as a space, leaves the pen where it was, and the next one
    // is reached from there.
    if (!points_.empty()) state_.pen = points_.back();
    frame.origin = ch.next;
  }
  // Goes from the last stroke's end to the next free cell; empty text gives a move from the pen to
  // itself.
  move_to(frame.origin);
}

void Plotter::execute(const Command& command, int64_t line_number) {
  sink_.command(command, line_number);
  const auto& n = command.numbers;
  switch (command.kind) {
    case CommandKind::empty: break;
    case CommandKind::initialise: initialise(); break;
    case CommandKind::line_scale: state_.line_scale = n[0]; break;
    case CommandKind::home: move_to({0, 0}); break;
    case CommandKind::line_type: state_.line_type = n[0]; break;
    case CommandKind::select_pen: select_pen(n[0]); break;
    case CommandKind::move: moves(n, false); break;
    case CommandKind::relative_move: moves(n, true); break;
    case CommandKind::draw: draw(n); break;
    case CommandKind::circle: circle(n); break;
    case CommandKind::char_size: state_.char_size_mm = command.value; break;
    // The remainder keeps its sign, so 4 is added before the second one: -1 becomes 3, 5 becomes
    // 1.
    case CommandKind::direction: state_.direction = ((n[0] % 4) + 4) % 4; break;
    case CommandKind::slant: state_.slant = command.value; break;
    case CommandKind::print: print(command.text); break;
  }
}

}  // namespace dxygl
