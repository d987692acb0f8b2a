#include "tour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "point_tree.h"

namespace dxygl {
namespace {

// Near points each move looks at.
constexpr size_t CANDIDATES = 8;
// Or-opt moves chains of up to this many items.
constexpr uint32_t MAX_CHAIN = 3;
// Moves that would shift or turn round more items than this are left out:
// on a large group they would cost more than they bring.
constexpr uint32_t MAX_SPAN = 50000;
// Travel is counted in 1/16 steps.
constexpr int TRAVEL_SHIFT = 4;
// Differences up to this many steps are measured exactly.
constexpr int64_t COORDINATE_SPAN = int64_t{1} << 24;

// The whole part of the square root of v, exact for every v below 2^62.
uint64_t whole_root(uint64_t v) {
  auto r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// The squared distance, in steps, below which a point may lie nearer than
// a travel of d.
uint64_t limit_for(int64_t d) {
  const auto steps = static_cast<uint64_t>(d >> TRAVEL_SHIFT) + 1;
  return steps * steps;
}

class Tour {
 public:
  Tour(const std::vector<Item>& items, const std::vector<uint32_t>& ids, StepPoint from);

  void nearest_neighbour();
  void improve(uint64_t budget);
  std::vector<Visit> visits(const std::vector<uint32_t>& ids) const;

 private:
  StepPoint head(uint32_t i) const { return rev_[i] != 0 ? end_[i] : start_[i]; }
  StepPoint tail(uint32_t i) const { return rev_[i] != 0 ? start_[i] : end_[i]; }
  // Where the pen comes from to the item at position k.
  StepPoint before(uint32_t k) const { return k == 0 ? from_ : tail(order_[k - 1]); }
  // The travel from a to the item at position k; nothing past the last.
  int64_t link(StepPoint a, uint32_t k) const { return k < n_ ? travel(a, head(order_[k])) : 0; }
  bool is_tail(uint32_t key) const {
    const uint32_t i = key / 2;
    return start_[i] == end_[i] || ((key & 1) != 0) != (rev_[i] != 0);
  }
  bool is_head(uint32_t key) const { return start_[key / 2] == end_[key / 2] || !is_tail(key); }
  bool all_reversible(uint32_t from, uint32_t to);

  void push(uint32_t i);
  void push_around(uint32_t lo, uint32_t hi);
  bool two_opt_after(uint32_t k);
  bool two_opt_before(uint32_t k);
  bool or_opt(uint32_t k);
  bool insert_chain(uint32_t k, uint32_t length, bool reversed, int64_t gain_without, int64_t q);
  void reverse(uint32_t lo, uint32_t hi);
  void move_chain(uint32_t k, uint32_t length, int64_t q, bool reversed);
  size_t near(StepPoint p, int64_t within, PointTree::Entry* found);

  uint32_t n_;
  StepPoint from_;
  std::vector<StepPoint> start_, end_;
  std::vector<uint8_t> reversible_;
  std::vector<uint32_t> order_;  // position -> item
  std::vector<uint32_t> pos_;    // item -> position
  std::vector<uint8_t> rev_;
  PointTree tree_;
  std::deque<uint32_t> queue_;
  std::vector<uint8_t> queued_;
  uint64_t work_ = 0;
};

std::vector<PointTree::Entry> end_points(const std::vector<StepPoint>& start, const std::vector<StepPoint>& end) {
  std::vector<PointTree::Entry> entries;
  entries.reserve(2 * start.size());
  for (uint32_t i = 0; i < start.size(); ++i) {
    entries.push_back({start[i].x, start[i].y, 2 * i});
    if (end[i] != start[i]) entries.push_back({end[i].x, end[i].y, 2 * i + 1});
  }
  return entries;
}

Tour::Tour(const std::vector<Item>& items, const std::vector<uint32_t>& ids, StepPoint from)
    : n_(static_cast<uint32_t>(ids.size())), from_(from), tree_({}, 0) {
  start_.resize(n_);
  end_.resize(n_);
  reversible_.resize(n_);
  for (uint32_t i = 0; i < n_; ++i) {
    const Item& item = items[ids[i]];
    start_[i] = item.start;
    end_[i] = item.end;
    reversible_[i] = item.reversible() ? 1 : 0;
  }
  tree_ = PointTree(end_points(start_, end_), 2 * n_);
  order_.reserve(n_);
  pos_.assign(n_, 0);
  rev_.assign(n_, 0);
}

void Tour::nearest_neighbour() {
  // An item that must be drawn forwards cannot be entered at its end.
  for (uint32_t i = 0; i < n_; ++i) {
    if (reversible_[i] == 0 && tree_.contains(2 * i + 1)) tree_.remove(2 * i + 1);
  }
  StepPoint at = from_;
  PointTree::Entry next;
  while (tree_.nearest(at, next)) {
    const uint32_t i = next.key / 2;
    for (uint32_t key : {2 * i, 2 * i + 1}) {
      if (tree_.live(key)) tree_.remove(key);
    }
    rev_[i] = (next.key & 1) != 0 ? 1 : 0;
    pos_[i] = static_cast<uint32_t>(order_.size());
    order_.push_back(i);
    at = tail(i);
  }
}

size_t Tour::near(StepPoint p, int64_t within, PointTree::Entry* found) {
  ++work_;
  return tree_.nearest_few(p, limit_for(within), found, CANDIDATES);
}

bool Tour::all_reversible(uint32_t lo, uint32_t hi) {
  work_ += hi - lo + 1;
  for (uint32_t k = lo; k <= hi; ++k) {
    if (reversible_[order_[k]] == 0) return false;
  }
  return true;
}

void Tour::push(uint32_t i) {
  if (queued_[i] != 0) return;
  queued_[i] = 1;
  queue_.push_back(i);
}

// The items at positions lo - 1 to hi + 1, those that exist.
void Tour::push_around(uint32_t lo, uint32_t hi) {
  if (lo > 0) push(order_[lo - 1]);
  push(order_[lo]);
  push(order_[hi]);
  if (hi + 1 < n_) push(order_[hi + 1]);
}

void Tour::reverse(uint32_t lo, uint32_t hi) {
  work_ += hi - lo + 1;
  std::reverse(order_.begin() + lo, order_.begin() + hi + 1);
  for (uint32_t k = lo; k <= hi; ++k) {
    pos_[order_[k]] = k;
    rev_[order_[k]] ^= 1;
  }
}

// 2-opt: the pen goes from the item before position k to the tail of a
// later item j instead, drawing k..j backwards.
bool Tour::two_opt_after(uint32_t k) {
  const StepPoint a = before(k);
  const StepPoint b = head(order_[k]);
  const int64_t ab = travel(a, b);
  if (ab == 0) return false;
  PointTree::Entry found[CANDIDATES];
  const size_t count = near(a, ab, found);
  for (size_t c = 0; c < count; ++c) {
    ++work_;
    const uint32_t u = found[c].key / 2;
    const uint32_t j = pos_[u];
    if (j < k || j - k >= MAX_SPAN || !is_tail(found[c].key)) continue;
    const StepPoint t = tail(u);
    const int64_t gain = ab + link(t, j + 1) - travel(a, t) - link(b, j + 1);
    if (gain > 0 && all_reversible(k, j)) {
      reverse(k, j);
      push_around(k, j);
      return true;
    }
  }
  return false;
}

// 2-opt the other way round: the head of an earlier item j comes to lie
// before position k, drawing j..k-1 backwards.
bool Tour::two_opt_before(uint32_t k) {
  if (k == 0) return false;
  const StepPoint a = tail(order_[k - 1]);
  const StepPoint b = head(order_[k]);
  const int64_t ab = travel(a, b);
  if (ab == 0) return false;
  PointTree::Entry found[CANDIDATES];
  const size_t count = near(b, ab, found);
  for (size_t c = 0; c < count; ++c) {
    ++work_;
    const uint32_t u = found[c].key / 2;
    const uint32_t j = pos_[u];
    if (j >= k || k - j > MAX_SPAN || !is_head(found[c].key)) continue;
    const StepPoint e = before(j);
    const StepPoint h = head(u);
    const int64_t gain = travel(e, h) + ab - travel(e, a) - travel(h, b);
    if (gain > 0 && all_reversible(j, k - 1)) {
      reverse(j, k - 1);
      push_around(j, k - 1);
      return true;
    }
  }
  return false;
}

void Tour::move_chain(uint32_t k, uint32_t length, int64_t q, bool reversed) {
  uint32_t lo = 0;
  uint32_t hi = 0;  // the range that moved, hi included
  uint32_t first = 0;  // where the chain now starts
  if (q < static_cast<int64_t>(k)) {
    lo = static_cast<uint32_t>(q + 1);
    hi = k + length - 1;
    first = lo;
    std::rotate(order_.begin() + lo, order_.begin() + k, order_.begin() + k + length);
  } else {
    lo = k;
    hi = static_cast<uint32_t>(q);
    first = hi + 1 - length;
    std::rotate(order_.begin() + k, order_.begin() + k + length, order_.begin() + hi + 1);
  }
  work_ += hi - lo + 1;
  for (uint32_t p = lo; p <= hi; ++p) pos_[order_[p]] = p;
  if (reversed) reverse(first, first + length - 1);
}

// Or-opt: puts the chain k..k+length-1 between the items at q and q + 1
// (q = -1: first), backwards if reversed, when that saves more than
// gain_without, the travel saved by taking it out.
bool Tour::insert_chain(uint32_t k, uint32_t length, bool reversed, int64_t gain_without, int64_t q) {
  if (q >= static_cast<int64_t>(k) - 1 && q <= static_cast<int64_t>(k + length - 1)) return false;
  const uint32_t span = q < k ? k + length - static_cast<uint32_t>(q + 1) : static_cast<uint32_t>(q) + 1 - k;
  if (span > MAX_SPAN) return false;
  ++work_;
  const StepPoint x = reversed ? tail(order_[k + length - 1]) : head(order_[k]);
  const StepPoint y = reversed ? head(order_[k]) : tail(order_[k + length - 1]);
  const StepPoint u = q < 0 ? from_ : tail(order_[q]);
  const auto next = static_cast<uint32_t>(q + 1);
  const int64_t added = travel(u, x) + link(y, next) - link(u, next);
  if (gain_without - added <= 0) return false;
  // The items whose neighbours change.
  uint32_t touched[8];
  size_t count = 0;
  if (k > 0) touched[count++] = order_[k - 1];
  if (k + length < n_) touched[count++] = order_[k + length];
  if (q >= 0) touched[count++] = order_[q];
  if (next < n_) touched[count++] = order_[next];
  touched[count++] = order_[k];
  touched[count++] = order_[k + length - 1];
  move_chain(k, length, q, reversed);
  for (size_t i = 0; i < count; ++i) push(touched[i]);
  return true;
}

bool Tour::or_opt(uint32_t k) {
  PointTree::Entry found[CANDIDATES];
  for (uint32_t length = 1; length <= MAX_CHAIN && k + length <= n_; ++length) {
    const StepPoint p = before(k);
    const StepPoint h = head(order_[k]);
    const StepPoint t = tail(order_[k + length - 1]);
    const int64_t gain_without = travel(p, h) + link(t, k + length) - link(p, k + length);
    if (gain_without <= 0) continue;
    const bool can_turn = all_reversible(k, k + length - 1);
    for (const bool reversed : {false, true}) {
      if (reversed && !can_turn) break;
      const StepPoint x = reversed ? t : h;  // the chain's new first point
      const StepPoint y = reversed ? h : t;  // and its new last
      if (insert_chain(k, length, reversed, gain_without, -1)) return true;
      // After an item whose tail lies near x, or before one whose head lies
      // near y.
      size_t count = near(x, gain_without, found);
      for (size_t c = 0; c < count; ++c) {
        if (is_tail(found[c].key) && insert_chain(k, length, reversed, gain_without, pos_[found[c].key / 2])) {
          return true;
        }
      }
      count = near(y, gain_without, found);
      for (size_t c = 0; c < count; ++c) {
        if (is_head(found[c].key) &&
            insert_chain(k, length, reversed, gain_without, static_cast<int64_t>(pos_[found[c].key / 2]) - 1)) {
          return true;
        }
      }
    }
  }
  return false;
}

void Tour::improve(uint64_t budget) {
  tree_.revive_all();
  queued_.assign(n_, 1);
  queue_.assign(order_.begin(), order_.end());
  const uint64_t visits_before = tree_.visits();
  while (!queue_.empty() && work_ + (tree_.visits() - visits_before) < budget) {
    const uint32_t i = queue_.front();
    queue_.pop_front();
    queued_[i] = 0;
    const uint32_t k = pos_[i];
    if (two_opt_after(k) || two_opt_before(k) || (k + 1 < n_ && two_opt_before(k + 1)) || or_opt(k)) push(i);
  }
}

std::vector<Visit> Tour::visits(const std::vector<uint32_t>& ids) const {
  std::vector<Visit> out;
  out.reserve(n_);
  for (uint32_t i : order_) out.push_back({ids[i], rev_[i] != 0});
  return out;
}

}  // namespace

int64_t travel(StepPoint a, StepPoint b) {
  int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x);
  int64_t dy = std::abs(static_cast<int64_t>(b.y) - a.y);
  // Beyond every sheet, coarser: the square must stay clear of overflow.
  int coarser = 0;
  while (dx > COORDINATE_SPAN || dy > COORDINATE_SPAN) {
    dx >>= 1;
    dy >>= 1;
    ++coarser;
  }
  const auto squared = static_cast<uint64_t>(dx * dx + dy * dy) << (2 * TRAVEL_SHIFT);
  return static_cast<int64_t>(whole_root(squared)) << coarser;
}

int64_t tour_travel(const std::vector<Item>& items, const std::vector<Visit>& visits, StepPoint from) {
  int64_t total = 0;
  for (const Visit& v : visits) {
    const Item& item = items[v.item];
    total += travel(from, v.reversed ? item.end : item.start);
    from = v.reversed ? item.start : item.end;
  }
  return total;
}

std::vector<Visit> order_items(const std::vector<Item>& items, const std::vector<uint32_t>& ids, StepPoint from,
                               const TourOptions& options) {
  Tour tour(items, ids, from);
  tour.nearest_neighbour();
  if (options.improve && ids.size() > 1) tour.improve(static_cast<uint64_t>(options.work_per_item) * ids.size());
  return tour.visits(ids);
}

size_t tour_bytes_per_item() {
  // End points, flags, order and position, the queue, the tree's two
  // entries and their nodes, the visits handed back.
  return 2 * sizeof(StepPoint) + 3 + 2 * sizeof(uint32_t) + sizeof(uint32_t) + 2 * PointTree::BYTES_PER_ENTRY +
         2 * sizeof(uint32_t) + sizeof(Visit);
}

}  // namespace dxygl
