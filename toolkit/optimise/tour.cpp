#include "tour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <unordered_map>

#include "point_grid.h"

namespace dxygl::optimise {
namespace {

// Near end points each move looks at: each end point's nearest of other
// items, found once before the improvement.
constexpr size_t NEIGHBOURS = 6;
// Or-opt moves chains of up to this many items.
constexpr uint32_t MAX_CHAIN = 3;
// Moves that would shift or turn round more items than this are left out:
// on a large group they would cost more than they bring.
constexpr uint32_t MAX_SPAN = 50000;
// Travel is counted in 1/16 steps.
constexpr int TRAVEL_SHIFT = 4;
// Differences up to this many steps are measured exactly.
constexpr int64_t COORDINATE_SPAN = int64_t{1} << 24;
constexpr uint32_t NONE = UINT32_MAX;
constexpr uint32_t UNKNOWN = UINT32_MAX - 1;
// Groups up to this size find their neighbours from all the distances.
constexpr uint32_t SMALL_GROUP = 32;
// Links shorter than this (1/16 steps: half a millimetre) are not worth a
// move.
constexpr int64_t SHORT_LINK = 20 << TRAVEL_SHIFT;
// Groups from this size on are numbered in the order of a curve through the
// sheet (see spatial_order).
constexpr size_t SPATIAL_ORDER_FROM = 4096;

// The whole part of the square root of v, exact for every v below 2^62.
uint64_t whole_root(uint64_t v) {
  auto r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Moving items along the order is counted at one unit for eight items: a
// unit is about what weighing one move costs.
uint64_t span_work(uint64_t items) { return items / 8 + 1; }

// Attribute lines that going from one look to the other sends.
int attribute_lines(const AttributeSet& a, const AttributeSet& b) {
  int lines = (a.line_type != b.line_type ? 1 : 0) + (a.line_scale != b.line_scale ? 1 : 0);
  // Text attributes count between two prints only: what the plotter holds
  // when a print follows a stroke is what the last print left.
  if (a.char_size != UINT32_MAX && b.char_size != UINT32_MAX) {
    lines += (a.char_size != b.char_size ? 1 : 0) + (a.slant != b.slant ? 1 : 0) +
             (a.direction != b.direction ? 1 : 0);
  }
  return lines;
}

// The bits of v spread to the even places of the result.
uint64_t spread_bits(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

// Where a point lies along the Z-order curve through the plane.
uint64_t z_order(StepPoint p) {
  return spread_bits(static_cast<uint32_t>(p.x) ^ 0x80000000u) |
         spread_bits(static_cast<uint32_t>(p.y) ^ 0x80000000u) << 1;
}

// The members of a large group in the order of their start points along
// the Z-order curve (ties in the group's order).  A tour walks from an item
// to those near it: numbered so, the items near one another lie near one
// another in the tour's arrays, and a large group's tour stays in the
// processor's caches instead of waiting on memory for each item.  Small
// groups fit the caches as they are: nothing for them.
std::vector<uint32_t> spatial_order(const std::vector<Item>& items, const std::vector<ToOrder>& group) {
  std::vector<uint32_t> members(group.size());
  for (uint32_t i = 0; i < members.size(); ++i) members[i] = i;
  if (group.size() < SPATIAL_ORDER_FROM) return members;
  std::vector<std::pair<uint64_t, uint32_t>> keyed(group.size());
  for (uint32_t i = 0; i < keyed.size(); ++i) keyed[i] = {z_order(items[group[i].item].start), i};
  std::sort(keyed.begin(), keyed.end());
  for (uint32_t i = 0; i < keyed.size(); ++i) members[i] = keyed[i].second;
  return members;
}

class Tour {
 public:
  Tour(const std::vector<Item>& items, const std::vector<ToOrder>& group, const AttributeTable& looks,
       StepPoint from, const TourOptions& options);

  void nearest_neighbour();
  // Returns the work done.
  uint64_t improve(uint64_t budget);
  std::vector<Visit> visits(const std::vector<ToOrder>& group) const;

 private:
  StepPoint head(uint32_t i) const { return rev_[i] != 0 ? end_[i] : start_[i]; }
  StepPoint tail(uint32_t i) const { return rev_[i] != 0 ? start_[i] : end_[i]; }
  uint32_t at(int64_t k) const { return k >= 0 && k < n_ ? order_[k] : NONE; }
  // Where the pen comes from to position k, and the item it comes from.
  StepPoint before(uint32_t k) const { return k == 0 ? from_ : tail(order_[k - 1]); }
  int64_t switch_cost(uint32_t i, uint32_t j) const;
  // From item i (NONE: the start) at p on to item j (NONE: the end) at q.
  int64_t step(uint32_t i, StepPoint p, uint32_t j, StepPoint q) const {
    return j == NONE ? 0 : travel(p, q) + (i == NONE ? 0 : switch_cost(i, j));
  }
  // What reaching position k costs now.
  int64_t into(uint32_t k) const { return k < n_ ? step(at(int64_t{k} - 1), before(k), order_[k], head(order_[k])) : 0; }
  bool is_tail(uint32_t key) const {
    const uint32_t i = key / 2;
    return start_[i] == end_[i] || ((key & 1) != 0) != (rev_[i] != 0);
  }
  bool is_head(uint32_t key) const { return start_[key / 2] == end_[key / 2] || !is_tail(key); }
  uint32_t head_key(uint32_t i) const { return start_[i] == end_[i] || rev_[i] == 0 ? 2 * i : 2 * i + 1; }
  uint32_t tail_key(uint32_t i) const { return start_[i] == end_[i] || rev_[i] != 0 ? 2 * i : 2 * i + 1; }
  StepPoint point_of(uint32_t key) const { return (key & 1) != 0 ? end_[key / 2] : start_[key / 2]; }
  bool all_reversible(uint32_t lo, uint32_t hi);

  struct LookTrees;
  std::unique_ptr<LookTrees> look_trees() const;
  void take(uint32_t i, bool reversed, LookTrees* looks);
  bool next_item(uint32_t last, LookTrees* looks, uint32_t& i, bool& reversed);
  void push(uint32_t i);
  void push_around(uint32_t lo, uint32_t hi);
  void all_neighbours();
  const uint32_t* neighbours(uint32_t key);
  // The end points of other items nearest to the end point key, nearer
  // than a travel of within; returns how many.
  size_t near(uint32_t key, int64_t within, uint32_t* found);
  bool two_opt_after(uint32_t k);
  bool two_opt_before(uint32_t k);
  bool or_opt(uint32_t k);
  bool insert_chain(uint32_t k, uint32_t length, bool reversed, int64_t q, int64_t out_gain);
  void reverse(uint32_t lo, uint32_t hi);
  void move_chain(uint32_t k, uint32_t length, int64_t q, bool reversed);

  uint32_t n_;
  std::vector<uint32_t> member_;  // the tour's numbering -> index into the group
  StepPoint from_;
  int64_t line_cost_;
  const AttributeTable& looks_;
  std::vector<StepPoint> start_, end_;
  std::vector<uint32_t> look_;
  std::vector<uint8_t> reversible_;
  std::vector<uint32_t> order_;  // position -> item
  std::vector<uint32_t> pos_;    // item -> position
  std::vector<uint8_t> rev_;
  PointGrid tree_;
  std::vector<uint32_t> neighbours_;  // NEIGHBOURS per key, NONE where fewer
  std::deque<uint32_t> queue_;
  std::vector<uint8_t> queued_;
  uint64_t work_ = 0;
};

std::vector<PointGrid::Entry> end_points(const std::vector<StepPoint>& start, const std::vector<StepPoint>& end) {
  std::vector<PointGrid::Entry> entries;
  entries.reserve(2 * start.size());
  for (uint32_t i = 0; i < start.size(); ++i) {
    entries.push_back({start[i].x, start[i].y, 2 * i});
    if (end[i] != start[i]) entries.push_back({end[i].x, end[i].y, 2 * i + 1});
  }
  return entries;
}

Tour::Tour(const std::vector<Item>& items, const std::vector<ToOrder>& group, const AttributeTable& looks,
           StepPoint from, const TourOptions& options)
    : n_(static_cast<uint32_t>(group.size())),
      member_(spatial_order(items, group)),
      from_(from),
      line_cost_(int64_t{options.attribute_line_steps} << TRAVEL_SHIFT),
      looks_(looks),
      tree_({}, 0) {
  start_.resize(n_);
  end_.resize(n_);
  look_.resize(n_);
  reversible_.resize(n_);
  for (uint32_t i = 0; i < n_; ++i) {
    const ToOrder& member = group[member_[i]];
    const Item& item = items[member.item];
    start_[i] = item.start;
    end_[i] = item.end;
    look_[i] = member.look;
    reversible_[i] = item.reversible() ? 1 : 0;
  }
  tree_ = PointGrid(end_points(start_, end_), 2 * n_);
  order_.reserve(n_);
  pos_.assign(n_, 0);
  rev_.assign(n_, 0);
}

int64_t Tour::switch_cost(uint32_t i, uint32_t j) const {
  if (look_[i] == look_[j]) return 0;
  return line_cost_ * attribute_lines(looks_[look_[i]], looks_[look_[j]]);
}

// The items of each look in a tree of their own, for the nearest of the
// look the pen has just drawn with.  Keys: twice the item's index among its
// look's items, plus 1 for its end.
struct Tour::LookTrees {
  std::vector<uint32_t> local;                // item -> index of its look
  std::vector<uint32_t> index;                // item -> index among its look's items
  std::vector<std::vector<uint32_t>> items;   // look -> its items
  std::vector<PointGrid> trees;
};

std::unique_ptr<Tour::LookTrees> Tour::look_trees() const {
  if (std::all_of(look_.begin(), look_.end(), [&](uint32_t look) { return look == look_[0]; })) return nullptr;
  auto looks = std::make_unique<LookTrees>();
  looks->local.resize(n_);
  looks->index.resize(n_);
  std::unordered_map<uint32_t, uint32_t> local_of;
  for (uint32_t i = 0; i < n_; ++i) {
    const auto [it, inserted] = local_of.try_emplace(look_[i], static_cast<uint32_t>(looks->items.size()));
    if (inserted) looks->items.emplace_back();
    looks->local[i] = it->second;
    looks->index[i] = static_cast<uint32_t>(looks->items[it->second].size());
    looks->items[it->second].push_back(i);
  }
  looks->trees.reserve(looks->items.size());
  for (const std::vector<uint32_t>& members : looks->items) {
    std::vector<PointGrid::Entry> entries;
    for (uint32_t m = 0; m < members.size(); ++m) {
      const uint32_t i = members[m];
      entries.push_back({start_[i].x, start_[i].y, 2 * m});
      if (end_[i] != start_[i] && reversible_[i] != 0) entries.push_back({end_[i].x, end_[i].y, 2 * m + 1});
    }
    looks->trees.emplace_back(std::move(entries), static_cast<uint32_t>(2 * members.size()));
  }
  return looks;
}

void Tour::take(uint32_t i, bool reversed, LookTrees* looks) {
  for (uint32_t key : {2 * i, 2 * i + 1}) {
    if (tree_.live(key)) tree_.remove(key);
  }
  if (looks != nullptr) {
    PointGrid& tree = looks->trees[looks->local[i]];
    for (uint32_t key : {2 * looks->index[i], 2 * looks->index[i] + 1}) {
      if (tree.live(key)) tree.remove(key);
    }
  }
  rev_[i] = reversed ? 1 : 0;
  pos_[i] = static_cast<uint32_t>(order_.size());
  order_.push_back(i);
}

void Tour::nearest_neighbour() {
  // An item that must be drawn forwards cannot be entered at its end.
  for (uint32_t i = 0; i < n_; ++i) {
    if (reversible_[i] == 0 && tree_.live(2 * i + 1)) tree_.remove(2 * i + 1);
  }
  const std::unique_ptr<LookTrees> looks = look_trees();
  uint32_t last = NONE;
  uint32_t i = 0;
  bool reversed = false;
  while (next_item(last, looks.get(), i, reversed)) {
    take(i, reversed, looks.get());
    last = i;
  }
}

// The item to draw after last (NONE: first): the nearest of the same look,
// unless one of another look lies nearer by more than its attribute lines
// cost.  Asked in that order, the nearest of all comes first: most often it
// is of the same look, and then it is the answer without a second search.
bool Tour::next_item(uint32_t last, LookTrees* looks, uint32_t& i, bool& reversed) {
  const StepPoint at = last == NONE ? from_ : tail(last);
  PointGrid::Entry found;
  if (!tree_.nearest(at, found)) return false;
  i = found.key / 2;
  reversed = (found.key & 1) != 0;
  if (looks == nullptr || last == NONE || looks->local[i] == looks->local[last]) return true;
  const uint32_t look = looks->local[last];
  PointGrid::Entry alike;
  if (!looks->trees[look].nearest(at, alike)) return true;
  // Only what lies nearer can win.
  if (PointGrid::squared_distance(at, found) < PointGrid::squared_distance(at, alike) &&
      step(last, at, i, {found.x, found.y}) < travel(at, {alike.x, alike.y})) {
    return true;
  }
  i = looks->items[look][alike.key / 2];
  reversed = (alike.key & 1) != 0;
  return true;
}

// For a small group, every end point's neighbours at once, from all the
// distances: cheaper than asking the tree for each.  Not counted as work:
// it is bounded by the group's size, at most 4 SMALL_GROUP distances an
// item.
void Tour::all_neighbours() {
  std::vector<PointGrid::Entry> entries = end_points(start_, end_);
  std::fill(neighbours_.begin(), neighbours_.end(), NONE);
  for (const PointGrid::Entry& e : entries) {
    uint32_t* list = neighbours_.data() + size_t{e.key} * NEIGHBOURS;
    uint64_t d2s[NEIGHBOURS];
    size_t have = 0;
    for (const PointGrid::Entry& other : entries) {
      if (other.key / 2 == e.key / 2) continue;
      const uint64_t d2 = PointGrid::squared_distance({e.x, e.y}, other);
      if (have == NEIGHBOURS && !PointGrid::before(d2, other.key, d2s[have - 1], list[have - 1])) continue;
      size_t i = have < NEIGHBOURS ? have++ : have - 1;
      while (i > 0 && PointGrid::before(d2, other.key, d2s[i - 1], list[i - 1])) {
        d2s[i] = d2s[i - 1];
        list[i] = list[i - 1];
        --i;
      }
      d2s[i] = d2;
      list[i] = other.key;
    }
  }
}

// Found when first asked for: most end points never are.
const uint32_t* Tour::neighbours(uint32_t key) {
  uint32_t* list = neighbours_.data() + size_t{key} * NEIGHBOURS;
  if (list[0] != UNKNOWN) return list;
  work_ += NEIGHBOURS;
  PointGrid::Entry found[NEIGHBOURS + 2];
  const size_t count = tree_.nearest_few(point_of(key), UINT64_MAX, found, NEIGHBOURS + 2);
  size_t kept = 0;
  for (size_t c = 0; c < count && kept < NEIGHBOURS; ++c) {
    if (found[c].key / 2 != key / 2) list[kept++] = found[c].key;
  }
  while (kept < NEIGHBOURS) list[kept++] = NONE;
  return list;
}

size_t Tour::near(uint32_t key, int64_t within, uint32_t* found) {
  // Compared squared: (16 d)^2 < within^2.
  const StepPoint p = point_of(key);
  const auto limit = static_cast<uint64_t>(within) * static_cast<uint64_t>(within);
  const uint32_t* list = neighbours(key);
  size_t count = 0;
  for (size_t c = 0; c < NEIGHBOURS && list[c] != NONE; ++c) {
    ++work_;
    const StepPoint q = point_of(list[c]);
    const int64_t dx = int64_t{q.x} - p.x;
    const int64_t dy = int64_t{q.y} - p.y;
    if ((static_cast<uint64_t>(dx * dx + dy * dy) << (2 * TRAVEL_SHIFT)) >= limit) break;
    found[count++] = list[c];
  }
  return count;
}

bool Tour::all_reversible(uint32_t lo, uint32_t hi) {
  work_ += span_work(hi - lo + 1);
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
  work_ += span_work(hi - lo + 1);
  std::reverse(order_.begin() + lo, order_.begin() + hi + 1);
  for (uint32_t k = lo; k <= hi; ++k) {
    pos_[order_[k]] = k;
    rev_[order_[k]] ^= 1;
  }
}

// 2-opt: from the item before position k the pen goes to the tail of a
// later item u instead, drawing k..u backwards.
bool Tour::two_opt_after(uint32_t k) {
  if (k == 0) return false;
  const int64_t now_k = into(k);
  if (now_k < SHORT_LINK) return false;
  const uint32_t prev = order_[k - 1];
  const StepPoint a = tail(prev);
  const uint32_t first = order_[k];
  uint32_t found[NEIGHBOURS];
  const size_t count = near(tail_key(prev), now_k, found);
  for (size_t c = 0; c < count; ++c) {
    const uint32_t u = found[c] / 2;
    const uint32_t j = pos_[u];
    if (j < k || j - k >= MAX_SPAN || !is_tail(found[c])) continue;
    const uint32_t after = at(int64_t{j} + 1);
    const int64_t now = now_k + into(j + 1);
    const int64_t then = step(prev, a, u, tail(u)) + (after == NONE ? 0 : step(first, head(first), after, head(after)));
    if (then < now && all_reversible(k, j)) {
      reverse(k, j);
      push_around(k, j);
      return true;
    }
  }
  return false;
}

// 2-opt the other way round: the head of an earlier item u comes to lie
// before position k, drawing u..k-1 backwards.
bool Tour::two_opt_before(uint32_t k) {
  if (k == 0 || k >= n_) return false;
  const int64_t now_k = into(k);
  if (now_k < SHORT_LINK) return false;
  const uint32_t last = order_[k - 1];
  const uint32_t next = order_[k];
  uint32_t found[NEIGHBOURS];
  const size_t count = near(head_key(next), now_k, found);
  for (size_t c = 0; c < count; ++c) {
    const uint32_t u = found[c] / 2;
    const uint32_t j = pos_[u];
    if (j >= k || k - j > MAX_SPAN || !is_head(found[c])) continue;
    const int64_t now = into(j) + now_k;
    const int64_t then = step(at(int64_t{j} - 1), before(j), last, tail(last)) + step(u, head(u), next, head(next));
    if (then < now && all_reversible(j, k - 1)) {
      reverse(j, k - 1);
      push_around(j, k - 1);
      return true;
    }
  }
  return false;
}

void Tour::move_chain(uint32_t k, uint32_t length, int64_t q, bool reversed) {
  uint32_t lo = 0;
  uint32_t hi = 0;     // the range that moved, hi included
  uint32_t first = 0;  // where the chain now starts
  if (q < int64_t{k}) {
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
  work_ += span_work(hi - lo + 1);
  for (uint32_t p = lo; p <= hi; ++p) pos_[order_[p]] = p;
  if (reversed) reverse(first, first + length - 1);
}

// Or-opt: puts the chain k..k+length-1 between the items at q and q + 1
// (q = -1: first), backwards if reversed, when that saves more than taking
// it out gains (out_gain).
bool Tour::insert_chain(uint32_t k, uint32_t length, bool reversed, int64_t q, int64_t out_gain) {
  if (q >= int64_t{k} - 1 && q <= int64_t{k + length - 1}) return false;
  const int64_t span = q < int64_t{k} ? int64_t{k + length} - (q + 1) : q + 1 - int64_t{k};
  if (span > MAX_SPAN) return false;
  ++work_;
  const uint32_t h = order_[k];
  const uint32_t t = order_[k + length - 1];
  const uint32_t enter = reversed ? t : h;
  const uint32_t leave = reversed ? h : t;
  const uint32_t u = at(q);
  const uint32_t v = at(q + 1);
  const int64_t in_cost = step(u, q < 0 ? from_ : tail(u), enter, reversed ? tail(t) : head(h));
  const int64_t added = in_cost + (v == NONE ? 0 : step(leave, reversed ? head(h) : tail(t), v, head(v))) -
                        into(static_cast<uint32_t>(q + 1));
  if (added >= out_gain) return false;
  // The items whose neighbours change.
  const uint32_t touched[] = {at(int64_t{k} - 1), at(int64_t{k + length}), u, v, h, t};
  move_chain(k, length, q, reversed);
  for (uint32_t i : touched) {
    if (i != NONE) push(i);
  }
  return true;
}

bool Tour::or_opt(uint32_t k) {
  uint32_t found[NEIGHBOURS];
  for (uint32_t length = 1; length <= MAX_CHAIN && k + length <= n_; ++length) {
    const int64_t out = into(k) + into(k + length);
    if (out < SHORT_LINK) continue;
    const uint32_t after = at(int64_t{k + length});
    const int64_t out_gain = out - (after == NONE ? 0 : step(at(int64_t{k} - 1), before(k), after, head(after)));
    if (out_gain <= 0) continue;
    const bool can_turn = all_reversible(k, k + length - 1);
    for (const bool reversed : {false, true}) {
      if (reversed && !can_turn) break;
      // The chain's new first and last end points.
      const uint32_t x = reversed ? tail_key(order_[k + length - 1]) : head_key(order_[k]);
      const uint32_t y = reversed ? head_key(order_[k]) : tail_key(order_[k + length - 1]);
      if (insert_chain(k, length, reversed, -1, out_gain)) return true;
      // After an item whose tail lies near x, or before one whose head lies
      // near y.
      size_t count = near(x, out_gain, found);
      for (size_t c = 0; c < count; ++c) {
        if (is_tail(found[c]) && insert_chain(k, length, reversed, pos_[found[c] / 2], out_gain)) return true;
      }
      count = near(y, out_gain, found);
      for (size_t c = 0; c < count; ++c) {
        if (is_head(found[c]) && insert_chain(k, length, reversed, int64_t{pos_[found[c] / 2]} - 1, out_gain)) {
          return true;
        }
      }
    }
  }
  return false;
}

uint64_t Tour::improve(uint64_t budget) {
  tree_.revive_all();
  neighbours_.assign(size_t{2} * n_ * NEIGHBOURS, UNKNOWN);
  if (n_ <= SMALL_GROUP) all_neighbours();
  queued_.assign(n_, 1);
  queue_.assign(order_.begin(), order_.end());
  while (!queue_.empty() && work_ < budget) {
    const uint32_t i = queue_.front();
    queue_.pop_front();
    queued_[i] = 0;
    const uint32_t k = pos_[i];
    ++work_;
    if (into(k) < SHORT_LINK && into(k + 1) < SHORT_LINK) continue;
    if (two_opt_after(k) || two_opt_before(k) || two_opt_before(k + 1) || or_opt(k)) push(i);
  }
  return work_;
}

std::vector<Visit> Tour::visits(const std::vector<ToOrder>& group) const {
  std::vector<Visit> out;
  out.reserve(n_);
  for (uint32_t i : order_) out.push_back({group[member_[i]].item, rev_[i] != 0});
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

std::vector<Visit> order_items(const std::vector<Item>& items, const std::vector<ToOrder>& group,
                               const AttributeTable& looks, StepPoint from, const TourOptions& options,
                               uint64_t& pool) {
  Tour tour(items, group, looks, from, options);
  tour.nearest_neighbour();
  if (options.improve && group.size() > 1) {
    const uint64_t own = uint64_t{options.work_per_item} * group.size();
    const uint64_t done = tour.improve(own + pool);
    pool -= std::min(pool, done > own ? done - own : 0);
  }
  return tour.visits(group);
}

size_t tour_bytes_per_item() {
  // Held throughout: the numbering, end points, look, flags, order,
  // position, queue and the visits handed back; the grid of all end points
  // (two an item).  Then, one after the other: each look's grids while the
  // tour is built, the neighbour lists while it is improved.  (The keys
  // that number a large group are gone before the grids are built.)
  const size_t throughout = 2 * sizeof(StepPoint) + sizeof(uint32_t) + 3 + 4 * sizeof(uint32_t) + sizeof(Visit);
  const size_t grid = 2 * (PointGrid::BYTES_PER_ENTRY + sizeof(uint32_t));
  const size_t look_grids = grid + 2 * sizeof(uint32_t);
  const size_t neighbours = 2 * NEIGHBOURS * sizeof(uint32_t);
  return throughout + grid + std::max(look_grids, neighbours) + sizeof(ToOrder);
}

}  // namespace dxygl::optimise
