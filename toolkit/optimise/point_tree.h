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
  bool nearest(StepPoint p, Entry& found);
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

}  // namespace dxygl
