/*
 * Sorts points into square cells and finds the nearest ones that have not been removed. The
 * constructor picks the cell size, lays the entries out cell by cell and counts them at every
 * level of the pyramid; removal then keeps the cell order, the slots and the counts in step. Both
 * queries share one search, which hands them candidates and asks them after each step how far it
 * still has to look. That limit may only shrink during a search, since parts once skipped are not
 * looked at again.
 */
#include "point_grid.h"

#include <algorithm>
#include <cmath>

namespace dxygl::optimise {
namespace {

// The smallest whole c with c * c >= v.
int64_t root_up(int64_t v) {
  // The floating-point root of a large value can land on either side of the true one, so the two
  // loops settle it in whole numbers. Zero gives 1, which keeps the cell size usable as a divisor.
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r < v) ++r;
  while (r > 1 && (r - 1) * (r - 1) >= v) --r;
  return std::max<int64_t>(r, 1);
}

}  // namespace

// The span that holds all but the outer hundredth of the values on each
// side: a few points far off (coordinates that wrapped at 16 bits) must not
// make the cells coarse for all the others.
std::pair<int64_t, int64_t> central_span(std::vector<int32_t>& values) {
  // With 250 values, outer is 2 and the span runs from the third smallest to the third largest.
  // Below 100 values it is 0 and the span is the full range. The vector must not be empty, and its
  // order is changed.
  const size_t outer = values.size() / 100;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(outer), values.end());
  const int64_t low = values[outer];
  std::nth_element(values.begin(), values.end() - 1 - static_cast<std::ptrdiff_t>(outer), values.end());
  return {low, values[values.size() - 1 - outer]};
}

PointGrid::PointGrid(std::vector<Entry> entries, uint32_t key_limit)
    : dead_(key_limit, 0), slot_of_(key_limit, NO_SLOT) {
  if (!entries.empty()) {
    std::vector<int32_t> values(entries.size());
    std::transform(entries.begin(), entries.end(), values.begin(), [](const Entry& e) { return e.x; });
    const auto [x0, x1] = central_span(values);
    std::transform(entries.begin(), entries.end(), values.begin(), [](const Entry& e) { return e.y; });
    const auto [y0, y1] = central_span(values);
    x0_ = x0;
    y0_ = y0;
    // About two entries a cell; those outside the span go to the cells at
    // its edges.
    const int64_t width = x1 - x0 + 1;
    const int64_t height = y1 - y0 + 1;
    // For 20 entries over a span of 100 by 50 this asks for 10 cells: 5000 / 10 = 500 steps of
    // area each, so a side of 23, which gives 5 columns and 3 rows.
    const auto cells = std::max<int64_t>(1, static_cast<int64_t>(entries.size()) / 2);
    cell_ = root_up((width * height + cells - 1) / cells);
    columns_ = (width + cell_ - 1) / cell_;
    rows_ = (height + cell_ - 1) / cell_;
  }
  // Entries sorted by cell, a counting sort; within a cell as they came.
  first_.assign(static_cast<size_t>(columns_ * rows_) + 1, 0);
  // Counts go one place to the right, so that after the running sum first_[c] is the first slot of
  // cell c and first_[c + 1] is one past its last.
  for (const Entry& e : entries) ++first_[static_cast<size_t>(row_of(e.y) * columns_ + column_of(e.x)) + 1];
  for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
  entries_.resize(entries.size());
  // A copy serves as the write positions, because first_ itself has to keep the start of each
  // cell.
  std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
  for (const Entry& e : entries) {
    const uint32_t slot = next[static_cast<size_t>(row_of(e.y) * columns_ + column_of(e.x))]++;
    entries_[slot] = e;
    slot_of_[e.key] = slot;
  }
  count_live();
}

// Points outside the span are clamped into the edge cells, so these have no outer limit;
// range_distance depends on that.
int64_t PointGrid::column_of(int64_t x) const { return std::clamp<int64_t>((x - x0_) / cell_, 0, columns_ - 1); }
int64_t PointGrid::row_of(int64_t y) const { return std::clamp<int64_t>((y - y0_) / cell_, 0, rows_ - 1); }

void PointGrid::count_live() {
  // The shape of the pyramid depends only on the columns and rows, so it is worked out once and
  // kept on a revival. A grid of 5 by 3 has levels of 15, 6, 2 and 1 squares, starting at 0, 15,
  // 21 and 23.
  if (level_start_.empty()) {
    level_start_.push_back(0);
    for (size_t level = 0;; ++level) {
      level_start_.push_back(level_start_.back() + static_cast<size_t>(level_columns(level) * level_rows(level)));
      if (level_columns(level) == 1 && level_rows(level) == 1) break;
    }
  }
  live_counts_.assign(level_start_.back(), 0);
  live_ = 0;
  for (int64_t row = 0; row < rows_; ++row) {
    for (int64_t column = 0; column < columns_; ++column) {
      // Called when every entry is in play.
      const auto cell = static_cast<size_t>(row * columns_ + column);
      const uint32_t live = first_[cell + 1] - first_[cell];
      live_in(0, column, row) = live;
      live_ += live;
    }
  }
  for (size_t level = 1; level < levels(); ++level) {
    for (int64_t row = 0; row < level_rows(level - 1); ++row) {
      for (int64_t column = 0; column < level_columns(level - 1); ++column) {
        live_in(level, column / 2, row / 2) += live_in(level - 1, column, row);
      }
    }
  }
}

void PointGrid::revive_all() {
  std::fill(dead_.begin(), dead_.end(), 0);
  // The entries can stay where removals left them: they only ever changed places within their own
  // cell, so the cell bounds still hold.
  count_live();
}

void PointGrid::remove(uint32_t key) {
  const uint32_t slot = slot_of_[key];
  dead_[key] = 1;
  const int64_t column = column_of(entries_[slot].x);
  const int64_t row = row_of(entries_[slot].y);
  // The last live slot of the cell. After the swap the removed entry sits just past the live ones,
  // and lowering the count below shuts it out. The count must therefore be read before it is
  // lowered.
  const uint32_t last = first_[static_cast<size_t>(row * columns_ + column)] + live_in(0, column, row) - 1;
  std::swap(entries_[slot], entries_[last]);
  slot_of_[entries_[slot].key] = slot;
  slot_of_[key] = last;
  // Halving column and row once per level gives the square above, so one entry leaves the count of
  // every square that covers it.
  for (size_t level = 0; level < levels(); ++level) --live_in(level, column >> level, row >> level);
  --live_;
}

PointGrid::CellRange PointGrid::cells_under(size_t level, int64_t column, int64_t row) const {
  // Clipped to the grid: with 5 columns, square 2 of level 1 covers column 4 alone.
  return {column << level, std::min(((column + 1) << level) - 1, columns_ - 1), row << level,
          std::min(((row + 1) << level) - 1, rows_ - 1)};
}

uint64_t PointGrid::range_distance(StepPoint p, const CellRange& cells) const {
  // The cells at the edges reach out without end: they hold what lies
  // beyond.
  constexpr int64_t FAR = int64_t{1} << 40;
  // FAR exceeds any 32-bit coordinate, so an edge side never adds distance. Inner cells include
  // both limits: with x0_ = 0 and cells of 23, column 1 spans 23 to 45, and a p.x of 50 is 5 away.
  const int64_t left = cells.column0 == 0 ? -FAR : x0_ + cells.column0 * cell_;
  const int64_t right = cells.column1 == columns_ - 1 ? FAR : x0_ + (cells.column1 + 1) * cell_ - 1;
  const int64_t bottom = cells.row0 == 0 ? -FAR : y0_ + cells.row0 * cell_;
  const int64_t top = cells.row1 == rows_ - 1 ? FAR : y0_ + (cells.row1 + 1) * cell_ - 1;
  const int64_t dx = std::max<int64_t>({0, left - p.x, p.x - right});
  const int64_t dy = std::max<int64_t>({0, bottom - p.y, p.y - top});
  return static_cast<uint64_t>(dx * dx + dy * dy);
}

template <typename Scan>
void PointGrid::scan_cell(StepPoint p, int64_t column, int64_t row, Scan&& scan) {
  const uint32_t first = first_[static_cast<size_t>(row * columns_ + column)];
  const uint32_t end = first + live_in(0, column, row);
  for (uint32_t slot = first; slot < end; ++slot) scan(entries_[slot], squared_distance(p, entries_[slot]));
}

template <typename Scan, typename Threshold>
void PointGrid::search(StepPoint p, Scan&& scan, Threshold&& threshold) {
  if (live_ == 0) return;
  if (columns_ * rows_ <= FEW_CELLS) {
    // The rings would reach most cells: every entry at once costs less.
    // What a search finds does not depend on the order it looks in.
    for (int64_t row = 0; row < rows_; ++row) {
      for (int64_t column = 0; column < columns_; ++column) scan_cell(p, column, row, scan);
    }
    return;
  }
  const int64_t cx = column_of(p.x);
  const int64_t cy = row_of(p.y);
  // A cell r rings out lies at least r - 1 cells away.
  auto ring_too_far = [&](int64_t r, int64_t size) {
    // Rings 0 and 1 have no gap, because p may lie right at the border of its cell. Once a ring is
    // too far, so is everything beyond it, and the whole search can end.
    const int64_t gap = std::max<int64_t>(0, r - 1) * size;
    return static_cast<uint64_t>(gap * gap) > threshold();
  };
  auto visit = [&](int64_t column, int64_t row) {
    // An equal distance is let through, since an entry there may still win the tie by its smaller
    // key.
    if (live_in(0, column, row) != 0 && cell_distance(p, column, row) <= threshold()) {
      scan_cell(p, column, row, scan);
    }
  };
  // The nearest rings cell by cell.
  for (int64_t r = 0; r <= CELL_RINGS; ++r) {
    if (ring_too_far(r, cell_)) return;
    for (int64_t row = std::max<int64_t>(cy - r, 0); row <= std::min(cy + r, rows_ - 1); ++row) {
      // The bottom and top rows of the ring are walked in full; the rows between add only their
      // two side cells, as the inner ones belong to earlier rings.
      if (row == cy - r || row == cy + r) {
        for (int64_t column = std::max<int64_t>(cx - r, 0); column <= std::min(cx + r, columns_ - 1); ++column) {
          visit(column, row);
        }
      } else {
        if (cx - r >= 0) visit(cx - r, row);
        if (cx + r < columns_) visit(cx + r, row);
      }
    }
  }
  // Farther out through the pyramid, leaving out the cells searched.
  if (levels() > 1) {
    // This block of 7 by 7 cells may reach past the grid, which does no harm, as it is only
    // compared against.
    const CellRange done{cx - CELL_RINGS, cx + CELL_RINGS, cy - CELL_RINGS, cy + CELL_RINGS};
    descend(p, levels() - 1, 0, 0, done, scan, threshold);
  }
}

template <typename Scan, typename Threshold>
void PointGrid::descend(StepPoint p, size_t level, int64_t column, int64_t row, const CellRange& done, Scan& scan,
                        Threshold& threshold) {
  struct Part {
    uint64_t d2;
    int64_t column, row;
  };
  Part parts[4];
  size_t count = 0;
  const size_t below = level - 1;
  for (int64_t r = 2 * row; r <= std::min(2 * row + 1, level_rows(below) - 1); ++r) {
    for (int64_t c = 2 * column; c <= std::min(2 * column + 1, level_columns(below) - 1); ++c) {
      if (live_in(below, c, r) == 0) continue;
      const CellRange cells = cells_under(below, c, r);
      // Only squares wholly inside the block are dropped. One that straddles its border is split
      // further, down to single cells, so no cell is scanned twice.
      if (cells.column0 >= done.column0 && cells.column1 <= done.column1 && cells.row0 >= done.row0 &&
          cells.row1 <= done.row1) {
        continue;
      }
      // Nearest first, so that the threshold shrinks soon.
      Part part{range_distance(p, cells), c, r};
      size_t i = count++;
      for (; i > 0 && parts[i - 1].d2 > part.d2; --i) parts[i] = parts[i - 1];
      parts[i] = part;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    // The threshold only shrinks: what lies farther stays too far.
    if (parts[i].d2 > threshold()) return;
    if (below == 0) {
      scan_cell(p, parts[i].column, parts[i].row, scan);
    } else {
      descend(p, below, parts[i].column, parts[i].row, done, scan, threshold);
    }
  }
}

bool PointGrid::nearest(StepPoint p, Entry& found) {
  uint64_t best = UINT64_MAX;
  // No entry can have this key, as keys lie below key_limit, so it marks that nothing was found.
  uint32_t best_key = UINT32_MAX;
  search(
      p,
      [&](const Entry& e, uint64_t d2) {
        if (before(d2, e.key, best, best_key)) {
          best = d2;
          best_key = e.key;
          found = e;
        }
      },
      [&] { return best; });
  return best_key != UINT32_MAX;
}

size_t PointGrid::nearest_few(StepPoint p, uint64_t limit, Entry* found, size_t count) {
  // A limit of 0 admits nothing, and limit - 1 below would wrap round.
  if (limit == 0) return 0;
  uint64_t d2s[16];
  count = std::min<size_t>(count, 16);
  if (count == 0) return 0;
  size_t have = 0;
  search(
      p,
      [&](const Entry& e, uint64_t d2) {
        if (d2 >= limit) return;
        if (have == count && !before(d2, e.key, d2s[have - 1], found[have - 1].key)) return;
        // When the list is full, the new entry takes the place of the last: with 4 and 9 kept of
        // at most two, a 5 leaves 4 and 5.
        size_t i = have < count ? have++ : have - 1;
        while (i > 0 && before(d2, e.key, d2s[i - 1], found[i - 1].key)) {
          d2s[i] = d2s[i - 1];
          found[i] = found[i - 1];
          --i;
        }
        d2s[i] = d2;
        found[i] = e;
      },
      [&] { return have == count ? d2s[have - 1] : limit - 1; });
  return have;
}

}  // namespace dxygl::optimise
