#include "model/plotter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/glyphs.h"

namespace dxygl {
namespace {

constexpr int FULL_TURN_DEGREES = 360;
// Characters that the font lacks are drawn as a box this share of the cell
// inside its edges, so that neighbouring boxes stay apart.
constexpr double BOX_INSET = 0.1;

double distance(Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Cosine and sine of an angle in degrees, exact on the quarter turns so that
// a whole circle closes on its first point.
void unit_vector(double degrees, double& c, double& s) {
  const double turn = std::fmod(degrees, FULL_TURN_DEGREES);
  if (turn == 0) { c = 1; s = 0; return; }
  if (turn == 90 || turn == -270) { c = 0; s = 1; return; }
  if (turn == 180 || turn == -180) { c = -1; s = 0; return; }
  if (turn == 270 || turn == -90) { c = 0; s = -1; return; }
  const double radians = degrees * std::numbers::pi / 180;
  c = std::cos(radians);
  s = std::sin(radians);
}

// The frame of one character cell: origin at the cell's lower left corner,
// u along the writing direction, v across it; slant shears u by v.
struct CellFrame {
  Point origin;
  double along_x, along_y;  // unit vector of u
  double slant;

  Point at(double u, double v) const {
    const double su = u + slant * v;
    // v points a quarter turn counterclockwise from u.
    return {origin.x + su * along_x - v * along_y, origin.y + su * along_y + v * along_x};
  }
};

}  // namespace

Plotter::Plotter(PlotSink& sink, int first_holder) : sink_(sink) { state_.holder = first_holder; }

void Plotter::pen_up_to(Point to) {
  state_.pen_down = false;
  stats_.up_steps += distance(state_.pen, to);
  sink_.travel(state_.pen, to);
  state_.pen = to;
}

void Plotter::pen_down_to(Point to, const InkStyle& style) {
  if (!state_.pen_down) {
    state_.pen_down = true;
    ++stats_.strokes;
  }
  const double d = distance(state_.pen, to);
  stats_.down_steps += d;
  if (style.holder == 0) stats_.penless_down_steps += d;
  stats_.ink.add(state_.pen);
  stats_.ink.add(to);
  sink_.draw(state_.pen, to, style);
  state_.pen = to;
}

void Plotter::circle(const std::vector<int32_t>& n) {
  const Point centre{static_cast<double>(n[0]), static_cast<double>(n[1])};
  const double radius = n[2];
  const double start = n[3];
  const double sweep = std::clamp(static_cast<double>(n[4] - n[3]), -360.0, 360.0);
  const double chord = n.size() > 5 ? n[5] : DEFAULT_CHORD_DEGREES;
  const int chords = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord)));
  const InkStyle style{state_.holder, state_.line_type, state_.line_scale};
  for (int i = 0; i <= chords; ++i) {
    double c = 0;
    double s = 0;
    unit_vector(start + sweep * i / chords, c, s);
    const Point p{centre.x + radius * c, centre.y + radius * s};
    if (i == 0) {
      pen_up_to(p);
    } else {
      pen_down_to(p, style);
    }
  }
  state_.pen_down = false;
}

void Plotter::print(const std::vector<PrintedChar>& text) {
  const double cell = state_.char_size_mm / MM_PER_STEP;
  const double scale = cell / GLYPH_CAP_HEIGHT;
  double ax = 0;
  double ay = 0;
  unit_vector(90.0 * state_.direction, ax, ay);
  // Characters are drawn solid whatever the line type.
  const InkStyle style{state_.holder, 0, state_.line_scale};
  CellFrame frame{state_.pen, ax, ay, state_.slant};
  for (const PrintedChar& ch : text) {
    ++stats_.characters;
    const Glyph* glyph = ch.kanji ? nullptr : stroke_glyph(static_cast<unsigned char>(ch.code));
    if (glyph != nullptr) {
      for (const auto& stroke : glyph->strokes) {
        for (size_t i = 0; i < stroke.size(); ++i) {
          const Point p = frame.at(cell / 2 + stroke[i].x * scale, (GLYPH_BASELINE - stroke[i].y) * scale);
          if (i == 0) {
            pen_up_to(p);
          } else {
            pen_down_to(p, style);
          }
        }
        // A stroke of one point is a dot.
        if (stroke.size() == 1) pen_down_to(state_.pen, style);
      }
    } else {
      ++stats_.characters_without_glyph;
      const bool control = !ch.kanji && (ch.code < 0x20 || ch.code == 0x7F);
      if (!control) {
        const double lo = cell * BOX_INSET;
        const double hi = cell - lo;
        pen_up_to(frame.at(lo, lo));
        pen_down_to(frame.at(hi, lo), style);
        pen_down_to(frame.at(hi, hi), style);
        pen_down_to(frame.at(lo, hi), style);
        pen_down_to(frame.at(lo, lo), style);
      }
    }
    frame.origin = frame.at(cell, 0);
  }
  pen_up_to(frame.origin);
}

void Plotter::note_wrapped_numbers(const Command& command, int64_t line_number) {
  auto wrapped = [](int32_t v) { return v >= LIKELY_WRAPPED || v <= -LIKELY_WRAPPED; };
  const auto& n = command.numbers;
  int64_t points = 0;
  if (command.kind == CommandKind::circle) {
    if (wrapped(n[0]) || wrapped(n[1]) || wrapped(n[2])) points = 1;
  } else {
    for (size_t i = 0; i + 1 < n.size(); i += 2) {
      if (wrapped(n[i]) || wrapped(n[i + 1])) ++points;
    }
  }
  if (points == 0) return;
  stats_.wrapped_points += points;
  ++stats_.wrapped_line_count;
  if (stats_.wrapped_lines.size() < WRAPPED_LINES_KEPT) stats_.wrapped_lines.push_back(line_number);
}

void Plotter::execute(const Command& command, int64_t line_number) {
  if (command.kind == CommandKind::empty) {
    ++stats_.empty_lines;
    return;
  }
  ++stats_.commands;
  const auto& n = command.numbers;
  switch (command.kind) {
    case CommandKind::initialise: {
      const int holder = state_.holder;
      const Point pen = state_.pen;
      state_ = PlotterState{};
      state_.holder = holder;
      state_.pen = pen;
      break;
    }
    case CommandKind::line_scale:
      state_.line_scale = n[0];
      break;
    case CommandKind::home:
      pen_up_to({0, 0});
      break;
    case CommandKind::line_type:
      state_.line_type = n[0];
      break;
    case CommandKind::select_pen:
      ++stats_.pen_selections;
      if (n[0] != state_.holder) ++stats_.pen_changes;
      state_.holder = n[0];
      state_.pen_down = false;
      break;
    case CommandKind::move:
      note_wrapped_numbers(command, line_number);
      for (size_t i = 0; i + 1 < n.size(); i += 2) pen_up_to({static_cast<double>(n[i]), static_cast<double>(n[i + 1])});
      break;
    case CommandKind::relative_move:
      note_wrapped_numbers(command, line_number);
      for (size_t i = 0; i + 1 < n.size(); i += 2) pen_up_to({state_.pen.x + n[i], state_.pen.y + n[i + 1]});
      break;
    case CommandKind::draw: {
      note_wrapped_numbers(command, line_number);
      const InkStyle style{state_.holder, state_.line_type, state_.line_scale};
      for (size_t i = 0; i + 1 < n.size(); i += 2) {
        pen_down_to({static_cast<double>(n[i]), static_cast<double>(n[i + 1])}, style);
      }
      break;
    }
    case CommandKind::circle:
      note_wrapped_numbers(command, line_number);
      circle(n);
      break;
    case CommandKind::char_size:
      state_.char_size_mm = command.value;
      break;
    case CommandKind::direction:
      state_.direction = ((n[0] % 4) + 4) % 4;
      break;
    case CommandKind::slant:
      state_.slant = command.value;
      break;
    case CommandKind::print:
      print(command.text);
      break;
    case CommandKind::empty:
      break;
  }
}

}  // namespace dxygl
