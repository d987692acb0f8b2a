/*
 * Builds a balanced k-d tree in place over an array of entries and keeps a count of live ones for
 * each node. A node stands for a range of slots, and its children 2n and 2n + 1 for the two
 * halves, so building, counting, removing and searching must all split at the same middle. After
 * the build entries stay in their slots; removal only sets a flag and lowers counts.
 */
#include "point_tree.h"

#include <algorithm>

namespace dxygl {
PointTree::PointTree(std::vector<Entry> entries, uint32_t key_limit)
    : entries_(std::move(entries)), dead_(entries_.size(), 0), slot_of_(key_limit, NO_SLOT) {
  uint32_t size = static_cast<uint32_t>(entries_.size());
  uint32_t depth = 0;
  // Follows the larger half, rounded up, to find the deepest level: 20 entries go to 10, then 5,
  // so depth is 2 and the arrays get 8 places for nodes 1 to 7.
  while (size > LEAF_SIZE) {
    size = (size + 1) / 2;
    ++depth;
  }
  split_.assign(size_t{2} << depth, 0);
  live_.assign(split_.size(), 0);
  const auto n = static_cast<uint32_t>(entries_.size());
  build(1, 0, n, 0);
  // Must follow build, which moves entries between slots.
  for (uint32_t slot = 0; slot < n; ++slot) slot_of_[entries_[slot].key] = slot;
  count_live(1, 0, n);
}

void PointTree::build(uint32_t node, uint32_t lo, uint32_t hi, uint32_t depth) {
  if (hi - lo <= LEAF_SIZE) return;
  const uint32_t mid = lo + (hi - lo) / 2;
  const bool by_x = depth % 2 == 0;
  // A total order (keys are unique), so that the tree is the same whatever
  // the sort does with equal elements.
  auto by_x_first = [](const Entry& a, const Entry& b) { return a.x < b.x || (a.x == b.x && a.key < b.key); };
  auto by_y_first = [](const Entry& a, const Entry& b) { return a.y < b.y || (a.y == b.y && a.key < b.key); };
  if (by_x) {
    std::nth_element(entries_.begin() + lo, entries_.begin() + mid, entries_.begin() + hi, by_x_first);
  } else {
    std::nth_element(entries_.begin() + lo, entries_.begin() + mid, entries_.begin() + hi, by_y_first);
  }
  // Entries equal to the split value may lie on both sides.
  split_[node] = by_x ? entries_[mid].x : entries_[mid].y;
  build(2 * node, lo, mid, depth + 1);
  build(2 * node + 1, mid, hi, depth + 1);
}

void PointTree::count_live(uint32_t node, uint32_t lo, uint32_t hi) {
  uint32_t live = 0;
  if (hi - lo <= LEAF_SIZE) {
    for (uint32_t slot = lo; slot < hi; ++slot) live += dead_[slot] == 0 ? 1 : 0;
  } else {
    const uint32_t mid = lo + (hi - lo) / 2;
    count_live(2 * node, lo, mid);
    count_live(2 * node + 1, mid, hi);
    live = live_[2 * node] + live_[2 * node + 1];
  }
  live_[node] = live;
}

void PointTree::revive_all() {
  std::fill(dead_.begin(), dead_.end(), 0);
  count_live(1, 0, static_cast<uint32_t>(entries_.size()));
}

void PointTree::remove(uint32_t key) {
  const uint32_t slot = slot_of_[key];
  dead_[slot] = 1;
  uint32_t node = 1;
  uint32_t lo = 0;
  uint32_t hi = static_cast<uint32_t>(entries_.size());
  for (;;) {
    // Each node from root to leaf loses one: among 20 entries, slot 12 passes nodes 1, 3 and 6.
    --live_[node];
    if (hi - lo <= LEAF_SIZE) return;
    const uint32_t mid = lo + (hi - lo) / 2;
    if (slot < mid) {
      node = 2 * node;
      hi = mid;
    } else {
      node = 2 * node + 1;
      lo = mid;
    }
  }
}

size_t PointTree::nearest_few(StepPoint p, uint64_t limit, Entry* found, size_t count) {
  if (count == 0 || limit == 0) return 0;
  uint64_t d2s[16];
  count = std::min<size_t>(count, 16);
  size_t have = 0;
  search(
      p,
      [&](const Entry& e, uint64_t d2) {
        if (d2 >= limit) return;
        if (have == count && !before(d2, e.key, d2s[have - 1], found[have - 1].key)) return;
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

}  // namespace dxygl
