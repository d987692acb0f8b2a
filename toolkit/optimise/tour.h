// The order in which one group of items is drawn: a nearest-neighbour tour
// from where the pen stands, improved by 2-opt and Or-opt moves while they
// shorten it and the work budget lasts.  The length of a tour is its raised
// travel plus, between items that need different attributes, what sending
// the attribute lines costs.  Everything is counted in whole numbers, so that
// the same items give the same tour everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"

namespace dxygl::optimise {

struct Visit {
  uint32_t item = 0;      // index into the batch's items
  bool reversed = false;  // drawn from its end
};

struct TourOptions {
  bool improve = true;  // false: the nearest-neighbour tour as it is
  // Work allowed for the improvement, in units of about one move weighed
  // (neighbours looked at, moves weighed, items moved eight at a time): so
  // much per item of the group, and, on top, what is left of a pool shared
  // by all groups of a stream.  A drawing of some ten thousand items gets
  // from the pool all that pays; a large stream gets the pool's worth more
  // than the rest.
  uint32_t work_per_item = 20;
  uint64_t work_pool = 10'000'000;
  // What one attribute line is worth in raised travel, in steps.  About its
  // time on a 9600-baud line (7 bytes, 7 ms) at the raised pen's 420 mm/s.
  uint32_t attribute_line_steps = 120;
};

// An item to order, and what it needs the plotter to hold besides its pen
// (its look): an id in the AttributeTable handed with it, UINT32_MAX (and
// INT32_MIN for the direction) where an attribute does not matter.
struct ToOrder {
  uint32_t item = 0;
  uint32_t look = 0;
};

// Travel between two points in 1/16 steps, rounded down.
int64_t travel(StepPoint a, StepPoint b);

// The raised travel of drawing visits in order from from, in 1/16 steps.
int64_t tour_travel(const std::vector<Item>& items, const std::vector<Visit>& visits, StepPoint from);

// Orders the items of group (each orderable).  pool: what is left of the
// work pool, less what this group took from it.
std::vector<Visit> order_items(const std::vector<Item>& items, const std::vector<ToOrder>& group,
                               const AttributeTable& looks, StepPoint from, const TourOptions& options,
                               uint64_t& pool);

// Bytes the ordering holds per item, for the memory budget.
size_t tour_bytes_per_item();

}  // namespace dxygl::optimise
