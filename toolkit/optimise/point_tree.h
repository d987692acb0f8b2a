// A k-d tree over the end points of the items being ordered, answering "the
// nearest point still in play" and "the few nearest points" while points
// leave it one by one.  Ties go to the smaller key, so that every answer is
// the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model.h"

namespace dxygl {

class PointTree {
 public:
  struct Entry {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t key = 0;  // unique, below key_limit
  };

  PointTree(std::vector<Entry> entries, uint32_t key_limit);

  // The live entry nearest to p.  False when none is left.
  bool nearest(StepPoint p, Entry& found) {
    return nearest_where(p, UINT64_MAX, found, [](uint32_t) { return true; });
  }
  // The live entry nearest to p with a squared distance below limit whose
  // key accept(key) takes.
  template <typename Accept>
  bool nearest_where(StepPoint p, uint64_t limit, Entry& found, Accept&& accept);
  // Up to count live entries with a squared distance below limit, nearest
  // first; returns how many.
  size_t nearest_few(StepPoint p, uint64_t limit, Entry* found, size_t count);
  // Takes the entry with this key out of play (it must be in play).
  void remove(uint32_t key);
  bool contains(uint32_t key) const { return slot_of_[key] != NO_SLOT; }
  bool live(uint32_t key) const { return contains(key) && dead_[slot_of_[key]] == 0; }
  // Every entry back in play.
  void revive_all();

  // Tree nodes and entries looked at so far: the measure of work done.
  uint64_t visits() const { return visits_; }
  static uint64_t squared_distance(StepPoint p, const Entry& e) {
    const int64_t dx = static_cast<int64_t>(e.x) - p.x;
    const int64_t dy = static_cast<int64_t>(e.y) - p.y;
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  }
  // Nearer first; at the same distance, the smaller key.
  static bool before(uint64_t d2, uint32_t key, uint64_t other_d2, uint32_t other_key) {
    return d2 < other_d2 || (d2 == other_d2 && key < other_key);
  }
  // Bytes held per entry, for the memory budget.
  static constexpr size_t BYTES_PER_ENTRY = sizeof(Entry) + 2 * sizeof(uint32_t) + 1;

 private:
  static constexpr uint32_t NO_SLOT = UINT32_MAX;
  static constexpr uint32_t LEAF_SIZE = 8;

  struct Range {
    uint32_t node, lo, hi, depth;
    uint64_t bound;  // no entry in the range lies nearer than this
  };

  void build(uint32_t node, uint32_t lo, uint32_t hi, uint32_t depth);
  void count_live(uint32_t node, uint32_t lo, uint32_t hi);
  // Calls scan(entry, squared distance) for the live entries of every part
  // of the tree that may hold one within threshold() of p.
  template <typename Scan, typename Threshold>
  void search(StepPoint p, Scan&& scan, Threshold&& threshold);

  std::vector<Entry> entries_;
  std::vector<uint8_t> dead_;       // by slot
  std::vector<uint32_t> slot_of_;   // by key
  std::vector<int32_t> split_;      // by node
  std::vector<uint32_t> live_;      // by node
  uint64_t visits_ = 0;
};

template <typename Scan, typename Threshold>
void PointTree::search(StepPoint p, Scan&& scan, Threshold&& threshold) {
  if (entries_.empty()) return;
  // Each level leaves at most one range behind on the stack.
  Range stack[2 * 32 + 2];
  size_t top = 0;
  stack[top++] = {1, 0, static_cast<uint32_t>(entries_.size()), 0, 0};
  while (top > 0) {
    const Range r = stack[--top];
    ++visits_;
    if (live_[r.node] == 0 || r.bound > threshold()) continue;
    if (r.hi - r.lo <= LEAF_SIZE) {
      for (uint32_t slot = r.lo; slot < r.hi; ++slot) {
        if (dead_[slot] != 0) continue;
        ++visits_;
        scan(entries_[slot], squared_distance(p, entries_[slot]));
      }
      continue;
    }
    const uint32_t mid = r.lo + (r.hi - r.lo) / 2;
    const int64_t diff = static_cast<int64_t>(r.depth % 2 == 0 ? p.x : p.y) - split_[r.node];
    const uint64_t far_bound = std::max(r.bound, static_cast<uint64_t>(diff * diff));
    const Range low{2 * r.node, r.lo, mid, r.depth + 1, diff <= 0 ? r.bound : far_bound};
    const Range high{2 * r.node + 1, mid, r.hi, r.depth + 1, diff <= 0 ? far_bound : r.bound};
    // The near side is searched first.
    if (diff <= 0) {
      stack[top++] = high;
      stack[top++] = low;
    } else {
      stack[top++] = low;
      stack[top++] = high;
    }
  }
}

template <typename Accept>
bool PointTree::nearest_where(StepPoint p, uint64_t limit, Entry& found, Accept&& accept) {
  uint64_t best = limit;
  uint32_t best_key = UINT32_MAX;
  search(
      p,
      [&](const Entry& e, uint64_t d2) {
        if ((d2 < limit && before(d2, e.key, best, best_key)) && accept(e.key)) {
          best = d2;
          best_key = e.key;
          found = e;
        }
      },
      [&] { return best; });
  return best_key != UINT32_MAX;
}

}  // namespace dxygl
