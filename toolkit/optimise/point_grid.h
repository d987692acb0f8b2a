// A uniform grid over the end points of the items being ordered, answering
// "the nearest point still in play" and "the few nearest points" while
// points leave it one by one.  Cells hold about two points; a pyramid of
// counts (each level's square of two by two cells or squares of the level
// below) says what is left in each part, so that a search past the nearest
// cells goes down only into the parts that are near and not yet empty.
// Ties go to the smaller key, so that every answer is the same on every
// machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model.h"

namespace dxygl::optimise {

class PointGrid {
 public:
  struct Entry {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t key = 0;  // unique, below key_limit
  };

  PointGrid(std::vector<Entry> entries, uint32_t key_limit);

  // The live entry nearest to p.  False when none is left.
  bool nearest(StepPoint p, Entry& found);
  // Up to count (at most 16) live entries with a squared distance below
  // limit, nearest first; returns how many.
  size_t nearest_few(StepPoint p, uint64_t limit, Entry* found, size_t count);
  // Takes the entry with this key out of play (it must be in play).
  void remove(uint32_t key);
  bool contains(uint32_t key) const { return slot_of_[key] != NO_SLOT; }
  bool live(uint32_t key) const { return contains(key) && dead_[key] == 0; }
  // Every entry back in play.
  void revive_all();

  static uint64_t squared_distance(StepPoint p, const Entry& e) {
    const int64_t dx = static_cast<int64_t>(e.x) - p.x;
    const int64_t dy = static_cast<int64_t>(e.y) - p.y;
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  }
  // Nearer first; at the same distance, the smaller key.
  static bool before(uint64_t d2, uint32_t key, uint64_t other_d2, uint32_t other_key) {
    return d2 < other_d2 || (d2 == other_d2 && key < other_key);
  }
  // Bytes held per entry, for the memory budget: the entry, its flag and
  // slot (both by key, about one key an entry), and its share of the cells and the pyramid (about one cell per
  // two entries, a third more squares above them).
  static constexpr size_t BYTES_PER_ENTRY = sizeof(Entry) + 1 + sizeof(uint32_t) + 2 * sizeof(uint32_t);

 private:
  static constexpr uint32_t NO_SLOT = UINT32_MAX;
  // Rings of cells searched one by one before the pyramid is.
  static constexpr int64_t CELL_RINGS = 3;
  // A grid of no more cells than this is searched entry by entry.
  static constexpr int64_t FEW_CELLS = 64;

  // Cells from column0 to column1 and row0 to row1, both included.
  struct CellRange {
    int64_t column0, column1, row0, row1;
  };

  int64_t column_of(int64_t x) const;
  int64_t row_of(int64_t y) const;
  // The squared distance from p to the cells: no entry in them lies nearer.
  uint64_t range_distance(StepPoint p, const CellRange& cells) const;
  uint64_t cell_distance(StepPoint p, int64_t column, int64_t row) const {
    return range_distance(p, {column, column, row, row});
  }
  // The cells under a square of the pyramid.
  CellRange cells_under(size_t level, int64_t column, int64_t row) const;
  // The count of a square, in that level's columns and rows.
  uint32_t& live_in(size_t level, int64_t column, int64_t row) {
    return live_counts_[level_start_[level] + static_cast<size_t>(row * level_columns(level) + column)];
  }
  int64_t level_columns(size_t level) const { return ((columns_ - 1) >> level) + 1; }
  int64_t level_rows(size_t level) const { return ((rows_ - 1) >> level) + 1; }
  template <typename Scan>
  void scan_cell(StepPoint p, int64_t column, int64_t row, Scan&& scan);
  // Calls scan(entry, squared distance) for the live entries of every cell
  // that may hold one within threshold() of p.
  template <typename Scan, typename Threshold>
  void search(StepPoint p, Scan&& scan, Threshold&& threshold);
  // The search below the square at level, column, row (in that level's
  // squares), nearest parts first, leaving out the cells of done.
  template <typename Scan, typename Threshold>
  void descend(StepPoint p, size_t level, int64_t column, int64_t row, const CellRange& done, Scan& scan,
               Threshold& threshold);
  void count_live();

  int64_t x0_ = 0, y0_ = 0, cell_ = 1;
  int64_t columns_ = 1, rows_ = 1;
  // By cell, each cell's entries in play first: a removed entry changes
  // places with the cell's last one in play, so that a search looks only
  // at what is still in play.
  std::vector<Entry> entries_;
  std::vector<uint32_t> first_;       // by cell: its first slot; one past the end last
  std::vector<uint8_t> dead_;         // by key
  std::vector<uint32_t> slot_of_;     // by key
  size_t levels() const { return level_start_.size() - 1; }

  // The live entries: level 0 by cell, each level above by its squares;
  // the top level is one square.  All levels in one array (level l from
  // level_start_[l]), so that a grid's counts are one allocation, made once.
  std::vector<uint32_t> live_counts_;
  std::vector<size_t> level_start_;  // and one past the last level
  uint32_t live_ = 0;
};

}  // namespace dxygl::optimise
