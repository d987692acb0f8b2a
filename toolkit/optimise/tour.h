// The order in which one group of items is drawn: a nearest-neighbour tour
// from where the pen stands, improved by 2-opt and Or-opt moves while they
// shorten the pen-up travel and the work budget lasts.  Everything is counted
// in whole numbers, so that the same items give the same tour everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"

namespace dxygl {

struct Visit {
  uint32_t item = 0;      // index into the batch's items
  bool reversed = false;  // drawn from its end
};

struct TourOptions {
  bool improve = true;  // false: the nearest-neighbour tour as it is
  // Work allowed for the improvement: tree visits, moves looked at and items
  // moved, per item of the group.
  uint32_t work_per_item = 300;
};

// Travel between two points in 1/16 steps, rounded down.
int64_t travel(StepPoint a, StepPoint b);

// The pen-up travel of drawing visits in order from from, in 1/16 steps.
int64_t tour_travel(const std::vector<Item>& items, const std::vector<Visit>& visits, StepPoint from);

// Orders the items ids (indices into items, each orderable).
std::vector<Visit> order_items(const std::vector<Item>& items, const std::vector<uint32_t>& ids, StepPoint from,
                               const TourOptions& options);

// Bytes the ordering holds per item, for the memory budget.
size_t tour_bytes_per_item();

}  // namespace dxygl
