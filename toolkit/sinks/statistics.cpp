/*
 * Gathers counts while a stream plays and later prints them as a report with a time estimate. The
 * sink's overrides update one shared statistics record, command by command and event by event. The
 * reporting functions only read that record, together with the given speeds and paper. Distances
 * stay in plotter steps there and become millimetres only when printed or timed.
 */
#include "sinks/statistics.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/number_text.h"
#include "base/units.h"

namespace dxygl {
namespace {

std::string mm(double steps, int decimals) { return number_text(steps * MM_PER_STEP, decimals); }
std::string number(double v, int decimals) { return number_text(v, decimals); }

// h:mm:ss of a time in seconds, rounded to the second.
std::string clock_time(double seconds) {
  // Where the seconds would not fit their count (absurd speeds given).
  constexpr double LONGEST_SHOWN = 1e15;
  // The negated comparison also catches NaN, which fails every ordering test, so llround gets only
  // values that fit.
  if (!(std::abs(seconds) < LONGEST_SHOWN)) return "more than 31 million years";
  const auto total = static_cast<long long>(std::llround(seconds));
  char text[40];
  // 3725.4 seconds rounds to 3725 and prints as 1:02:05.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

bool likely_wrapped(int32_t v) { return v >= LIKELY_WRAPPED || v <= -LIKELY_WRAPPED; }

}  // namespace

void StatisticsSink::command(const Command& command, int64_t line_number) {
  // Blank lines have their own counter and are left out of the command total.
  if (command.kind == CommandKind::empty) {
    ++stats_.empty_lines;
    return;
  }
  ++stats_.commands;
  switch (command.kind) {
    case CommandKind::move:
    case CommandKind::relative_move:
    case CommandKind::draw:
    case CommandKind::circle:
      note_wrapped_numbers(command, line_number);
      break;
    default:
      break;
  }
}

void StatisticsSink::note_wrapped_numbers(const Command& command, int64_t line_number) {
  const auto& n = command.numbers;
  int64_t points = 0;
  if (command.kind == CommandKind::circle) {
    // Only centre and radius are tested, not the angles, and a circle counts as one point however
    // many of the three look wrapped. At least three numbers must be present.
    if (likely_wrapped(n[0]) || likely_wrapped(n[1]) || likely_wrapped(n[2])) points = 1;
  } else {
    for (size_t i = 0; i + 1 < n.size(); i += 2) {
      // A pair counts once even if both its numbers look wrapped.
      if (likely_wrapped(n[i]) || likely_wrapped(n[i + 1])) ++points;
    }
  }
  if (points == 0) return;
  stats_.wrapped_points += points;
  ++stats_.wrapped_line_count;
  // The list of line numbers is capped to bound memory, while the counters above go on.
  if (stats_.wrapped_lines.size() < WRAPPED_LINES_KEPT) stats_.wrapped_lines.push_back(line_number);
}

void StatisticsSink::select_pen(int previous, int holder) {
  ++stats_.pen_selections;
  // Selecting the holder already in use is a selection but no change, so it adds nothing to the
  // estimated time. From holder 0, selecting 1, 1, 2 gives three selections and two changes.
  if (holder != previous) ++stats_.pen_changes;
}

void StatisticsSink::character(const Character& c) {
  ++stats_.characters;
  if (c.shape == CharacterShape::box || c.shape == CharacterShape::blank) ++stats_.characters_without_glyph;
  // The override replaces the base's handling, so the event is passed on to it after counting.
  MotionSink::character(c);
}

// For example, 100 mm down at 50 mm/s, 30 mm up at 60 mm/s, two changes of 1 s and ten strokes of
// 0.1 s make 2 + 0.5 + 2 + 1 = 5.5 s.
double estimated_seconds(const Statistics& stats, const Speeds& speeds) {
  return stats.down_steps * MM_PER_STEP / speeds.down_mm_s + stats.up_steps * MM_PER_STEP / speeds.up_mm_s +
         static_cast<double>(stats.pen_changes) * speeds.pen_change_s +
         static_cast<double>(stats.strokes) * speeds.stroke_s;
}

void write_statistics(std::ostream& out, const Statistics& stats, const Speeds& speeds,
                      const std::optional<Sheet>& paper) {
  out << "commands: " << stats.commands << '\n';
  out << "empty lines: " << stats.empty_lines << '\n';
  out << "pen selections: " << stats.pen_selections << '\n';
  out << "pen changes: " << stats.pen_changes << '\n';
  out << "pen strokes: " << stats.strokes << '\n';
  out << "pen-down distance: " << mm(stats.down_steps, 2) << " mm\n";
  out << "pen-up distance: " << mm(stats.up_steps, 2) << " mm\n";
  if (stats.penless_down_steps > 0) {
    out << "pen-down distance without a pen: " << mm(stats.penless_down_steps, 2) << " mm\n";
  }
  const Bounds& b = stats.ink;
  // An empty box has no meaningful corners to print.
  if (b.empty) {
    out << "bounding box: none\n";
  } else {
    out << "bounding box: " << mm(b.min_x, 3) << ' ' << mm(b.min_y, 3) << " to " << mm(b.max_x, 3) << ' '
        << mm(b.max_y, 3) << " mm (" << mm(b.max_x - b.min_x, 3) << " x " << mm(b.max_y - b.min_y, 3)
        << " mm)\n";
  }
  out << "characters: " << stats.characters << " (" << stats.characters_without_glyph << " without a glyph)\n";
  if (paper) {
    const bool fits = fits_on(*paper, b);
    out << "sheet: " << paper->name << ' ' << number(paper->width_mm, 1) << " x " << number(paper->height_mm, 1)
        << " mm, " << (fits ? "the drawing fits" : "the drawing runs off the sheet") << '\n';
  }
  out << "numbers that look wrapped at 16 bits: ";
  if (stats.wrapped_points == 0) {
    out << "none\n";
  } else {
    out << stats.wrapped_points << (stats.wrapped_points == 1 ? " point" : " points") << " on "
        << stats.wrapped_line_count << (stats.wrapped_line_count == 1 ? " line (" : " lines (");
    for (size_t i = 0; i < stats.wrapped_lines.size(); ++i) out << (i > 0 ? ", " : "") << stats.wrapped_lines[i];
    // The dots show that more lines were counted than the capped list holds.
    if (stats.wrapped_line_count > static_cast<int64_t>(stats.wrapped_lines.size())) out << ", ...";
    out << ")\n";
  }
  const double seconds = estimated_seconds(stats, speeds);
  out << "estimated time: " << number(seconds, 1) << " s (" << clock_time(seconds) << ") at "
      << number(speeds.down_mm_s, 2) << " mm/s pen down, " << number(speeds.up_mm_s, 2) << " mm/s pen up, "
      << number(speeds.pen_change_s, 2) << " s a pen change, " << number(speeds.stroke_s, 3) << " s a stroke\n";
}

}  // namespace dxygl
