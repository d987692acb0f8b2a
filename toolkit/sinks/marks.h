// What a stream draws, mark by mark, so that two streams can be compared:
// the same marks with the same pens, the same number of times, whatever
// their order and the direction each was drawn in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/geometry.h"
#include "model/events.h"
#include "model/state.h"
#include "reader/command_reader.h"

namespace dxygl {

// A straight pen-down segment of a "D", its lesser end first: drawn either
// way, it is one mark.
struct SegmentMark {
  Point from;
  Point to;
  InkStyle style;
  auto operator<=>(const SegmentMark&) const = default;
};

// A pen-down motion of a "D" that stays on its point.
struct DotMark {
  Point at;
  InkStyle style;
  auto operator<=>(const DotMark&) const = default;
};

// A "C" as a whole; a command without its chord angle has the default.
struct CircleMark {
  int32_t centre_x = 0;
  int32_t centre_y = 0;
  int32_t radius = 0;
  int32_t start_degrees = 0;
  int32_t end_degrees = 0;
  int32_t chord_degrees = 0;
  InkStyle style;
  auto operator<=>(const CircleMark&) const = default;
};

// A character in its cell, a control character and a space too.
struct CharacterMark {
  PrintedChar code;
  Point origin;
  double size_mm = 0;
  int direction = 0;
  double slant = 0;
  InkStyle style;
  auto operator<=>(const CharacterMark&) const = default;
};

using Mark = std::variant<SegmentMark, DotMark, CircleMark, CharacterMark>;

// Collects the marks in the order they are made.
class MarkCollector : public Sink {
 public:
  const std::vector<Mark>& marks() const { return marks_; }
  std::vector<Mark> take() { return std::move(marks_); }

  void stroke(const Stroke& stroke) override;
  void arc(const Arc& arc) override;
  void character(const Character& c) override;

 private:
  std::vector<Mark> marks_;
};

struct StreamMarks {
  std::vector<Mark> marks;
  std::optional<LineFault> fault;  // the stream's first faulty line: no marks after it
};

// The marks of a whole stream read strictly, from the state start.
StreamMarks collect_marks(std::string_view stream, const PlotterState& start);

struct MarkDifference {
  std::vector<Mark> missing;  // made more often by the first than by the second
  std::vector<Mark> extra;    // made more often by the second
  bool same() const { return missing.empty() && extra.empty(); }
};

// Each mark counted as often as it is made, in any order.
MarkDifference compare_marks(std::vector<Mark> first, std::vector<Mark> second);

// The mark in words and the plotter's numbers, for a message.
std::string describe(const Mark& mark);

}  // namespace dxygl
