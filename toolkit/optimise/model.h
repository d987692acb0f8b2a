// The plain model of what a stretch of a DXY-GL stream draws: items in the
// stream's order, each with the plotter state it must be drawn under.
//
//   stroke   a pen-down polyline in whole plotter steps; it may be drawn from
//            either end
//   mark     lines kept as they are: a circle, a print, and what continues
//            them from a point between steps (a print after a print, a
//            relative move after a print, ...); entered at its start, left
//            at its end
//   barrier  lines kept where they are: a command the model does not know,
//            or a stretch that cannot be cut into items (a print, a pen
//            change and a draw from where the print ended); nothing moves
//            across it.  One before the stream's first move (a draw from
//            where the pen was found) is the first item of its plot: in
//            pens mode its pen's items follow it
//   barrier_exit  the plotter state right after the barrier before it
//   plot_start    a "^IN" line
//   park     where the stream leaves the pen at the end of a plot ("H", or
//            a move), when it moves the pen after its last drawing
//
// Only strokes and marks are reordered, and never across the other kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pen_motion.h"

namespace dxygl::optimise {

// A point in whole plotter steps, as M and D give them.
struct StepPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const StepPoint&) const = default;
};

// Drawn with whatever pen the plotter held before the stream's first "J".
inline constexpr int16_t PEN_AS_FOUND = -1;

// The plotter state that decides how an item comes out.  Character size and
// slant are ids in a DecimalTable; the id 0 is the state after "^IN".
struct AttributeSet {
  int16_t pen = PEN_AS_FOUND;
  int32_t line_type = 0;
  int32_t line_scale = DEFAULT_LINE_SCALE;
  int32_t direction = 0;  // as "Q" gave it
  uint32_t char_size = 0;
  uint32_t slant = 0;
  bool operator==(const AttributeSet&) const = default;
};

// Values of "S" or "^SL" in the order first met; a value keeps the text it
// was first written with, so that it is sent again as it was.
class DecimalTable {
 public:
  explicit DecimalTable(double initial, std::string_view initial_text);
  uint32_t id(double value, std::string_view text);
  double value(uint32_t id) const { return values_[id]; }
  const std::string& text(uint32_t id) const { return texts_[id]; }
  size_t held_bytes() const;

 private:
  std::vector<double> values_;
  std::vector<std::string> texts_;
  std::unordered_map<uint64_t, uint32_t> ids_;  // by the value's bits
};

class AttributeTable {
 public:
  uint32_t id(const AttributeSet& set);
  const AttributeSet& operator[](uint32_t id) const { return sets_[id]; }
  size_t held_bytes() const;

 private:
  struct Hash {
    size_t operator()(const AttributeSet& s) const;
  };
  std::vector<AttributeSet> sets_;
  std::unordered_map<AttributeSet, uint32_t, Hash> ids_;
};

// The tables of one stream: ids stay valid from batch to batch.
struct StateTables {
  AttributeTable attributes;
  DecimalTable char_sizes{DEFAULT_CHAR_SIZE_MM, "3.00"};
  DecimalTable slants{0, "0"};
};

enum class ItemKind : uint8_t { stroke, mark, barrier, barrier_exit, plot_start, park };

namespace item_flag {
// The item leaves the pen between steps, or where the model cannot tell.
inline constexpr uint8_t END_OFF_GRID = 1;
// No move may go before the item: it makes its own (a circle, a barrier
// that begins with a move) or starts wherever the pen stands (a barrier
// before the first move).  start serves only to reckon the travel.
inline constexpr uint8_t NEEDS_NO_MOVE = 2;
// The item prints: character size, direction and slant matter.
inline constexpr uint8_t PRINTS = 4;
// park: the stream sent "H" rather than a move.
inline constexpr uint8_t HOME = 8;
// barrier: starts wherever the pen was found, before the stream first
// placed it.  Nothing can go before it in its plot.
inline constexpr uint8_t UNPLACED = 16;
}  // namespace item_flag

// 32 bytes.  A stroke's points are points[data, data + size); a mark's or a
// barrier's lines, each with its CR LF, are bytes[data, data + size).
struct Item {
  StepPoint start;  // where the pen must be (rounded to a step where it cannot be exact)
  StepPoint end;    // where the item leaves it (rounded likewise)
  uint32_t data = 0;
  uint32_t size = 0;
  uint32_t attributes = 0;  // id in the AttributeTable
  ItemKind kind = ItemKind::stroke;
  uint8_t flags = 0;
  uint16_t unused = 0;

  bool has(uint8_t flag) const { return (flags & flag) != 0; }
  bool orderable() const { return kind == ItemKind::stroke || kind == ItemKind::mark; }
  // Drawable from its end as well: a stroke, or anything that ends where it
  // starts.
  bool reversible() const {
    return kind == ItemKind::stroke || (start == end && !has(item_flag::END_OFF_GRID));
  }
};
static_assert(sizeof(Item) == 32);

// Bytes the model holds for each stroke point and each item.
inline constexpr size_t BYTES_PER_POINT = sizeof(StepPoint);
inline constexpr size_t BYTES_PER_ITEM = sizeof(Item);

// The items of one stretch of the stream, and what they point into.
struct Batch {
  std::vector<Item> items;
  std::vector<StepPoint> points;
  std::string bytes;

  std::string_view lines(const Item& item) const { return std::string_view(bytes).substr(item.data, item.size); }
  const StepPoint* stroke_points(const Item& item) const { return points.data() + item.data; }
  bool empty() const { return items.empty(); }
  void clear();
  // What the vectors have reserved, as the allocator sees it.
  size_t held_bytes() const;
};

}  // namespace dxygl::optimise
