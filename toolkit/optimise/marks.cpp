/*
 * Compares two streams by what they draw. Each runs through a MarkCollector, which turns its
 * plotter's events into marks; both collectors share one tally, where the first counts up and the
 * second down, so that equal drawings cancel out. Both streams are read to their next plot start,
 * and the tally must balance before the next plot is read. Marks match by exact value, without
 * tolerance, so the functions that make them bring equal marks to one form first.
 */
#include "marks.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <tuple>
#include <vector>

namespace dxygl::optimise {
namespace {

// One zero, whatever its sign.
double plain(double v) { return v + 0.0; }

const char* kind_name(MarkKind kind) {
  switch (kind) {
    case MarkKind::segment: return "segment";
    case MarkKind::circle: return "circle";
    case MarkKind::character: return "character";
    case MarkKind::unknown_line: return "line";
  }
  return "";
}

// Gives reports a fixed order, which the unordered map behind them does not have.
bool mark_less(const Mark& a, const Mark& b) {
  return std::tie(a.kind, a.ink.pen, a.ink.line_type, a.ink.line_scale, a.values, a.line) <
         std::tie(b.kind, b.ink.pen, b.ink.line_type, b.ink.line_scale, b.values, b.line);
}

}  // namespace

// The end with the smaller x, then the smaller y, goes first: 5,0 to 2,9 and 2,9 to 5,0 both
// become 2,9,5,0.
Mark Mark::segment(PenPoint a, PenPoint b, const InkStyle& ink) {
  Mark m;
  m.kind = MarkKind::segment;
  m.ink = ink;
  if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
  m.values = {plain(a.x), plain(a.y), plain(b.x), plain(b.y), 0, 0};
  return m;
}

// Needs at least five numbers, as a valid circle command has. A missing chord angle takes the
// default, so the circle matches one that writes that angle out. Start and end are not reordered.
Mark Mark::circle(const CommandLine& c, const InkStyle& ink) {
  Mark m;
  m.kind = MarkKind::circle;
  m.ink = ink;
  const auto& n = c.numbers;
  m.values = {static_cast<double>(n[0]), static_cast<double>(n[1]), static_cast<double>(n[2]),
              static_cast<double>(n[3]), static_cast<double>(n[4]),
              static_cast<double>(n.size() > 5 ? n[5] : DEFAULT_CHORD_DEGREES)};
  return m;
}

Mark Mark::character(PrintedChar c, PenPoint origin, const TextLook& look, const InkStyle& ink) {
  Mark m;
  m.kind = MarkKind::character;
  m.ink = ink;
  m.values = {plain(origin.x), plain(origin.y), plain(look.size_mm), plain(look.slant),
              static_cast<double>(look.direction), static_cast<double>(c.code + (c.kanji ? 65536 : 0))};
  return m;
}

// ink stays at its defaults, so unknown lines are compared by their text alone, whatever pen was
// held.
Mark Mark::unknown(std::string_view line) {
  Mark m;
  m.kind = MarkKind::unknown_line;
  m.line = line;
  return m;
}

std::string describe(const Mark& m) {
  char text[256];
  const auto& v = m.values;
  int used = std::snprintf(text, sizeof text, "%s pen %d line type %d scale %d: ", kind_name(m.kind), m.ink.pen,
                           m.ink.line_type, m.ink.line_scale);
  // A negative count from snprintf would put text + used in front of the buffer.
  if (used < 0) used = 0;
  const auto room = sizeof text - static_cast<size_t>(used);
  switch (m.kind) {
    case MarkKind::segment:
      // 17 significant digits tell any two different doubles apart, so marks that differ only in
      // the last bit do not look alike in a report.
      std::snprintf(text + used, room, "%.17g,%.17g to %.17g,%.17g", v[0], v[1], v[2], v[3]);
      break;
    case MarkKind::circle:
      std::snprintf(text + used, room, "C%g,%g,%g,%g,%g,%g", v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    case MarkKind::character:
      std::snprintf(text + used, room, "code %g at %.17g,%.17g size %g slant %g direction %g", v[5], v[0], v[1], v[2],
                    v[3], v[4]);
      break;
    case MarkKind::unknown_line:
      // Joined as a string, since a line can be longer than the buffer.
      return std::string(text) + "\"" + m.line + "\"";
  }
  return text;
}

// Hashes the bits of the values, while equality compares them as numbers. 0.0 and -0.0 are equal
// but differ in bits, which is why marks must be made with a single zero.
size_t MarkTally::Hash::operator()(const Mark& m) const {
  uint64_t h = static_cast<uint64_t>(m.kind) * 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; h ^= h >> 31; };
  mix(static_cast<uint16_t>(m.ink.pen));
  mix(static_cast<uint16_t>(m.ink.line_type));
  mix(static_cast<uint32_t>(m.ink.line_scale));
  for (double v : m.values) mix(std::bit_cast<uint64_t>(v));
  for (char c : m.line) mix(static_cast<unsigned char>(c));
  return static_cast<size_t>(h);
}

// A mark whose count returns to 0 is erased, so counts_ holds just what is out of balance. Adding
// +1, +1, -1 leaves one entry with count 1; another -1 removes it and unbalanced_ drops to 0.
void MarkTally::add(const Mark& mark, int side) {
  if (side > 0) ++added_;
  auto [it, inserted] = counts_.try_emplace(mark, 0);
  const int64_t was = it->second;
  it->second += side;
  if (was == 0 && it->second != 0) ++unbalanced_;
  if (was != 0 && it->second == 0) {
    --unbalanced_;
    counts_.erase(it);
  }
}

// added_ is left alone, so the total of the first stream's marks runs on.
void MarkTally::clear() {
  counts_.clear();
  unbalanced_ = 0;
}

std::string MarkTally::report(size_t max_marks) const {
  std::vector<std::pair<Mark, int64_t>> off(counts_.begin(), counts_.end());
  std::sort(off.begin(), off.end(), [](const auto& a, const auto& b) { return mark_less(a.first, b.first); });
  std::string out;
  for (size_t i = 0; i < off.size() && i < max_marks; ++i) {
    // to_string() writes the minus sign itself; only the plus has to be added.
    out += (off[i].second > 0 ? "+" : "") + std::to_string(off[i].second) + " " + describe(off[i].first) + "\n";
  }
  if (off.size() > max_marks) out += "... and " + std::to_string(off.size() - max_marks) + " more\n";
  return out;
}

void MarkCollector::drew(PenPoint from, PenPoint to, const InkStyle& ink) {
  tally_.add(Mark::segment(from, to, ink), side_);
}

void MarkCollector::circled(const CommandLine& circle, const InkStyle& ink) {
  tally_.add(Mark::circle(circle, ink), side_);
}

void MarkCollector::printed(PrintedChar c, PenPoint origin, const TextLook& look, const InkStyle& ink) {
  tally_.add(Mark::character(c, origin, look, ink), side_);
}

void MarkCollector::unknown(std::string_view line) { tally_.add(Mark::unknown(line), side_); }

namespace {

// Feeds the collector lines up to and including the next plot start; false
// at the end of the stream.
bool feed_plot(std::string_view& stream, MarkCollector& collector) {
  const int64_t plots = collector.plots();
  while (!stream.empty()) {
    const size_t end = stream.find("\r\n");
    const bool terminated = end != std::string_view::npos;
    collector.line(stream.substr(0, terminated ? end : stream.size()), terminated);
    // A last line without CR LF takes the whole rest, which empties the stream and ends the loop.
    stream.remove_prefix(terminated ? end + 2 : stream.size());
    if (collector.plots() != plots) return true;
  }
  return false;
}

}  // namespace

DrawingComparison compare_drawings(std::string_view first, std::string_view second) {
  constexpr size_t SHOWN = 20;
  MarkTally tally;
  MarkCollector a(tally, 1);
  MarkCollector b(tally, -1);
  DrawingComparison result;
  // Plot 0 is what comes before the first "^IN", and is empty when a stream opens with one.
  for (int64_t plot = 0;; ++plot) {
    const bool more_a = feed_plot(first, a);
    const bool more_b = feed_plot(second, b);
    if (!tally.balanced()) {
      result.report = "plot " + std::to_string(plot) + " differs (+: the first stream draws it more often):\n" +
                      tally.report(SHOWN);
      break;
    }
    // Catches an extra plot that draws nothing, which leaves the tally balanced.
    if (more_a != more_b) {
      result.report = "the streams have different numbers of plots\n";
      break;
    }
    if (!more_a) {
      result.same = true;
      break;
    }
  }
  // After an early stop this covers the plots read so far, not the whole first stream.
  result.marks = tally.marks_added();
  return result;
}

}  // namespace dxygl::optimise
