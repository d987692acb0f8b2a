// What a stream puts on paper, as a multiset of marks: a stroke segment
// (either way round; a dot is a segment of no length), a circle, a
// character with its size, direction, slant and place, and each line no
// plotter model knows.  Two streams draw the same when every mark comes out
// as often in one as in the other, with the same pen, line type and scale.
//
// MarkTally takes marks from anywhere: MarkCollector below makes them from
// this module's own small plotter; an adapter can make them from any other
// plotter model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pen_plotter.h"

namespace dxygl::optimise {

enum class MarkKind : uint8_t { segment, circle, character, unknown_line };

struct Mark {
  MarkKind kind = MarkKind::segment;
  InkStyle ink;
  // segment: x0, y0, x1, y1, the lesser end first
  // circle: cx, cy, r, start, end, chord angle
  // character: x, y, size in mm, slant, direction, code (+ 65536 for Kanji)
  std::array<double, 6> values{};
  std::string line;  // unknown_line: the line

  bool operator==(const Mark&) const = default;

  static Mark segment(PenPoint a, PenPoint b, const InkStyle& ink);
  static Mark circle(const CommandLine& circle, const InkStyle& ink);
  static Mark character(PrintedChar c, PenPoint origin, const TextLook& look, const InkStyle& ink);
  static Mark unknown(std::string_view line);
};

std::string describe(const Mark& mark);

class MarkTally {
 public:
  // side: +1 for the first stream, -1 for the second.
  void add(const Mark& mark, int side);
  bool balanced() const { return unbalanced_ == 0; }
  // Up to max_marks of the marks that do not balance, one a line, in a
  // stable order: "+2 segment ..." is drawn two times more by the first.
  std::string report(size_t max_marks) const;
  int64_t marks_added() const { return added_; }
  void clear();

 private:
  struct Hash {
    size_t operator()(const Mark& m) const;
  };
  std::unordered_map<Mark, int64_t, Hash> counts_;
  int64_t unbalanced_ = 0;  // marks whose count is not 0
  int64_t added_ = 0;
};

// Feeds a tally with the marks of the lines it is given.
class MarkCollector : private PenEvents {
 public:
  MarkCollector(MarkTally& tally, int side) : tally_(tally), side_(side), plotter_(*this) {}
  void line(std::string_view text, bool terminated = true) { plotter_.line(text, terminated); }
  // Plot starts ("^IN") read so far.
  int64_t plots() const { return plots_; }

 private:
  void plot_started() override { ++plots_; }
  void drew(PenPoint from, PenPoint to, const InkStyle& ink) override;
  void circled(const CommandLine& circle, const InkStyle& ink) override;
  void printed(PrintedChar c, PenPoint origin, const TextLook& look, const InkStyle& ink) override;
  void unknown(std::string_view line) override;

  MarkTally& tally_;
  int side_;
  PenPlotter plotter_;
  int64_t plots_ = 0;
};

struct DrawingComparison {
  bool same = false;
  int64_t marks = 0;   // of the first stream
  std::string report;  // what differs, when something does
};

// Compares two whole streams plot by plot (marks never move from one plot
// to another), so that only one plot's marks are held at a time.
DrawingComparison compare_drawings(std::string_view first, std::string_view second);

}  // namespace dxygl::optimise
