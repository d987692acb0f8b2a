/*
 * Flattens a stream into a list of marks and finds where two such lists disagree. During play the
 * collector turns each stroke, arc and character into value-comparable marks that carry their ink
 * style; sorting and two set differences then cancel what both lists share. Describing a mark
 * dispatches on its variant type to build message text.
 */
#include "sinks/marks.h"

#include <algorithm>
#include <iterator>

#include "base/number_text.h"
#include "model/play.h"
#include "model/plotter.h"
#include "reader/view_buffer.h"

namespace dxygl {

// The pen position is carried from point to point, so a stroke from A through B, B, C gives
// segment AB, a dot at B and segment BC.
void MarkCollector::stroke(const Stroke& stroke) {
  Point at = stroke.from;
  for (size_t i = 0; i < stroke.size(); ++i) {
    const Point to = stroke.point(i);
    if (to == at) {
      marks_.push_back(DotMark{at, stroke.style});
    } else {
      // Ordering the ends makes A to B equal to B to A when compared.
      marks_.push_back(SegmentMark{std::min(at, to), std::max(at, to), stroke.style});
    }
    at = to;
  }
}

void MarkCollector::arc(const Arc& arc) {
  marks_.push_back(CircleMark{arc.centre_x, arc.centre_y, arc.radius, arc.start_degrees, arc.end_degrees,
                              arc.chord_degrees, arc.style});
}

void MarkCollector::character(const Character& c) {
  marks_.push_back(CharacterMark{c.code, c.origin, c.size_mm, c.direction, c.slant, c.style});
}

// The view buffer reads the caller's bytes in place, so the stream must stay alive throughout
// play.
StreamMarks collect_marks(std::string_view stream, const PlotterState& start) {
  MarkCollector collector;
  Plotter plotter(collector, start);
  ViewBuffer in(stream);
  const PlayResult played = play(in, plotter);
  return {collector.take(), played.fault};
}

// Both lists are taken by value because they get sorted, which set_difference requires. It
// respects repeats: a mark made three times in first and once in second appears twice in missing.
MarkDifference compare_marks(std::vector<Mark> first, std::vector<Mark> second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  MarkDifference difference;
  std::set_difference(first.begin(), first.end(), second.begin(), second.end(),
                      std::back_inserter(difference.missing));
  std::set_difference(second.begin(), second.end(), first.begin(), first.end(),
                      std::back_inserter(difference.extra));
  return difference;
}

namespace {

std::string point_text(Point p) { return number_text(p.x, 3) + "," + number_text(p.y, 3); }

// Begins with a space, so callers append it directly.
std::string style_text(const InkStyle& s) {
  return " with pen " + std::to_string(s.holder) + ", line type " + std::to_string(s.line_type) + ", line scale " +
         std::to_string(s.line_scale);
}

struct Describer {
  std::string operator()(const SegmentMark& m) const {
    return "segment " + point_text(m.from) + " to " + point_text(m.to) + style_text(m.style);
  }
  std::string operator()(const DotMark& m) const { return "dot at " + point_text(m.at) + style_text(m.style); }
  std::string operator()(const CircleMark& m) const {
    return "circle C" + std::to_string(m.centre_x) + "," + std::to_string(m.centre_y) + "," +
           std::to_string(m.radius) + "," + std::to_string(m.start_degrees) + "," + std::to_string(m.end_degrees) +
           "," + std::to_string(m.chord_degrees) + style_text(m.style);
  }
  std::string operator()(const CharacterMark& m) const {
    return std::string(m.code.kanji ? "JIS character " : "character ") + std::to_string(m.code.code) + " at " +
           point_text(m.origin) + ", size " + number_text(m.size_mm, 3) + " mm, direction " +
           std::to_string(m.direction) + ", slant " + number_text(m.slant, 3) + style_text(m.style);
  }
};

}  // namespace

std::string describe(const Mark& mark) { return std::visit(Describer{}, mark); }

}  // namespace dxygl
