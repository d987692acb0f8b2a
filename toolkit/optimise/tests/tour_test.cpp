/*
 * Checks the three layers of ordering a pen's items: the distance measure, the grid that finds
 * near points, and the tour built on both. The grid is held against a plain sorted search of the
 * entries, which mirrors each removal in a vector of flags. Tours have no single right answer to
 * compare with, so they are checked for their rules, for gaining on the greedy order and for
 * coming out the same twice.
 */
#include "tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "point_grid.h"

namespace dxygl::optimise {
namespace {

TEST(Travel, IsTheWholePartOfSixteenTimesTheDistance) {
  std::mt19937 random(1);
  for (int i = 0; i < 100000; ++i) {
    const StepPoint a{static_cast<int32_t>(random() % 131072) - 65536, static_cast<int32_t>(random() % 131072) - 65536};
    const StepPoint b{static_cast<int32_t>(random() % 131072) - 65536, static_cast<int32_t>(random() % 131072) - 65536};
    const auto dx = static_cast<uint64_t>(std::abs(int64_t{a.x} - b.x));
    const auto dy = static_cast<uint64_t>(std::abs(int64_t{a.y} - b.y));
    // Comparing squares keeps floating point out of the check. For a distance of 1 each way this
    // is 512, and travel must give 22, as 22 * 22 = 484 and 23 * 23 = 529.
    const uint64_t exact = 256 * (dx * dx + dy * dy);
    const auto t = static_cast<uint64_t>(travel(a, b));
    ASSERT_LE(t * t, exact);
    ASSERT_GT((t + 1) * (t + 1), exact);
  }
}

// The live entries' squared distances from p and keys, nearest first.
std::vector<std::pair<uint64_t, uint32_t>> by_distance(const std::vector<PointGrid::Entry>& entries,
                                                       const std::vector<bool>& live, StepPoint p) {
  std::vector<std::pair<uint64_t, uint32_t>> all;
  for (const auto& e : entries) {
    // Sorting the pairs settles equal distances by the smaller key. The tests compare keys, so the
    // grid has to break ties the same way.
    if (live[e.key]) all.emplace_back(PointGrid::squared_distance(p, e), e.key);
  }
  std::sort(all.begin(), all.end());
  return all;
}

// Against a search of every entry, with many points at the same distance
// and a few far off; in a grid of many cells, and in one of so few that it
// is searched entry by entry.
TEST(PointGrid, FindsWhatASearchOfEveryPointFinds) {
  for (const uint32_t count : {3000u, 90u}) {
    std::mt19937 random(2);
    std::vector<PointGrid::Entry> entries;
    for (uint32_t key = 0; key < count; ++key) {
      // Every 97th point lies far out, even keys to the right and odd ones to the left. The others
      // share 60 by 60 places, which gives the many ties.
      const int32_t far = key % 97 == 0 ? 30000 * (key % 2 == 0 ? 1 : -1) : 0;
      entries.push_back({static_cast<int32_t>(random() % 60) + far, static_cast<int32_t>(random() % 60) - far / 2, key});
    }
    PointGrid tree(entries, count);
    std::vector<bool> live(entries.size(), true);
    // Each round removes one entry, so the bound leaves more than six alive and all[5] exists.
    for (uint32_t round = 0; round + 6 < count && round < 2500; ++round) {
      const int32_t far = round % 50 == 0 ? -31000 : 0;
      const StepPoint p{static_cast<int32_t>(random() % 80) - 10 + far, static_cast<int32_t>(random() % 80) - 10};
      const auto all = by_distance(entries, live, p);
      PointGrid::Entry found;
      ASSERT_TRUE(tree.nearest(p, found));
      ASSERT_EQ(found.key, all[0].second) << count << " entries";
      PointGrid::Entry few[6];
      // The limit is exclusive; one more than the sixth distance lets the sixth entry in.
      const uint64_t limit = all[5].first + 1;
      ASSERT_EQ(tree.nearest_few(p, limit, few, 6), 6u);
      for (size_t i = 0; i < 6; ++i) ASSERT_EQ(few[i].key, all[i].second) << count << " entries";
      tree.remove(found.key);
      live[found.key] = false;
    }
    tree.revive_all();
    PointGrid::Entry found;
    ASSERT_TRUE(tree.nearest({0, 0}, found));
  }
}

// A sheet's worth of points emptied in stripes and then almost wholly, so
// that most searches reach across empty parts of the grid to what is left.
TEST(PointGrid, FindsTheNearestAcrossEmptiedParts) {
  std::mt19937 random(3);
  constexpr uint32_t COUNT = 20000;
  std::vector<PointGrid::Entry> entries;
  for (uint32_t key = 0; key < COUNT; ++key) {
    entries.push_back({static_cast<int32_t>(random() % 16000), static_cast<int32_t>(random() % 11000), key});
  }
  PointGrid tree(entries, COUNT);
  std::vector<bool> live(COUNT, true);
  for (const auto& e : entries) {
    // Keeps every 50th key, and of those only the ones in every third stripe 1000 steps wide:
    // roughly 150 of the 20000 points.
    if ((e.x / 1000) % 3 != 0 || e.key % 50 != 0) {
      tree.remove(e.key);
      live[e.key] = false;
    }
  }
  for (int round = 0; round < 300; ++round) {
    const StepPoint p{static_cast<int32_t>(random() % 24000) - 4000, static_cast<int32_t>(random() % 17000) - 3000};
    const auto all = by_distance(entries, live, p);
    PointGrid::Entry found;
    ASSERT_TRUE(tree.nearest(p, found));
    ASSERT_EQ(found.key, all[0].second);
    PointGrid::Entry few[4];
    ASSERT_EQ(tree.nearest_few(p, UINT64_MAX, few, 4), 4u);
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(few[i].key, all[i].second);
    // Only what lies nearer than the third.
    const auto nearer = static_cast<size_t>(std::count_if(all.begin(), all.begin() + 3, [&](const auto& a) { return a.first < all[2].first; }));
    // Entries as far away as the third are left out too, so ties can bring the count down to one
    // or none.
    ASSERT_EQ(tree.nearest_few(p, all[2].first, few, 4), nearer);
    if (round % 3 == 0) {
      tree.remove(found.key);
      live[found.key] = false;
    }
  }
}

// Everything order_items needs: order refers to items by index and to looks by the ids the table
// gave out.
struct Group {
  std::vector<Item> items;
  std::vector<ToOrder> order;
  AttributeTable looks;
};

// Strokes (drawn either way) and prints (forwards only) scattered over a
// sheet, in two looks, or one.
Group scattered(uint32_t seed, size_t count, bool two_looks = true) {
  std::mt19937 random(seed);
  Group g;
  AttributeSet dashed;
  dashed.line_type = 2;
  const uint32_t looks[2] = {g.looks.id(AttributeSet{}), g.looks.id(dashed)};
  for (uint32_t i = 0; i < count; ++i) {
    Item item;
    item.kind = random() % 4 == 0 ? ItemKind::mark : ItemKind::stroke;
    item.start = {static_cast<int32_t>(random() % 16000), static_cast<int32_t>(random() % 11000)};
    item.end = {item.start.x + static_cast<int32_t>(random() % 801) - 400,
                item.start.y + static_cast<int32_t>(random() % 801) - 400};
    g.items.push_back(item);
    // With one look the random number is not drawn at all, so the same seed then scatters the
    // items differently from a group with two looks.
    g.order.push_back({i, looks[two_looks && random() % 5 == 0 ? 1 : 0]});
  }
  return g;
}

TEST(Tour, VisitsEachItemOnceTurningOnlyWhatMayTurn) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Group g = scattered(seed, 1 + seed * 37);
    for (bool improve : {false, true}) {
      TourOptions options;
      options.improve = improve;
      // order_items takes from the pool what a tour uses beyond its own share, so each run starts
      // with a full one.
      uint64_t pool = options.work_pool;
      const std::vector<Visit> visits = order_items(g.items, g.order, g.looks, {0, 0}, options, pool);
      // The right number of visits and no item seen twice together mean that none is left out.
      ASSERT_EQ(visits.size(), g.items.size());
      std::vector<bool> seen(g.items.size(), false);
      for (const Visit& v : visits) {
        ASSERT_FALSE(seen[v.item]);
        seen[v.item] = true;
        ASSERT_TRUE(!v.reversed || g.items[v.item].reversible());
      }
    }
  }
}

TEST(Tour, TheImprovementShortensTheGreedyTourAndIsRepeatable) {
  // With one look the tour's length is its travel.
  const Group g = scattered(99, 5000, false);
  TourOptions greedy;
  greedy.improve = false;
  const TourOptions improved;
  uint64_t pool = improved.work_pool;
  const auto nearest = order_items(g.items, g.order, g.looks, {0, 0}, greedy, pool);
  const auto better = order_items(g.items, g.order, g.looks, {0, 0}, improved, pool);
  // Asks for a gain of more than five per cent, so a token improvement does not pass.
  EXPECT_LT(tour_travel(g.items, better, {0, 0}), tour_travel(g.items, nearest, {0, 0}) * 95 / 100);
  // The pool is part of the work budget. Left as the first run reduced it, it could stop the
  // second one earlier and give another tour.
  pool = improved.work_pool;
  const auto again = order_items(g.items, g.order, g.looks, {0, 0}, improved, pool);
  ASSERT_EQ(again.size(), better.size());
  for (size_t i = 0; i < again.size(); ++i) {
    ASSERT_EQ(again[i].item, better[i].item);
    ASSERT_EQ(again[i].reversed, better[i].reversed);
  }
}

}  // namespace
}  // namespace dxygl::optimise
