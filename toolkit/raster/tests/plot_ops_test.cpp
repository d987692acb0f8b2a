// The recorder fills batches that the painters have let go of again: such a
// batch must hold exactly what a new one would.
#include "raster/plot_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace dxygl {
namespace {

void expect_same(const OpBatch& a, const OpBatch& b) {
  ASSERT_EQ(a.ops.size(), b.ops.size());
  for (size_t i = 0; i < a.ops.size(); ++i) {
    const OpBatch::Op& x = a.ops[i];
    const OpBatch::Op& y = b.ops[i];
    EXPECT_TRUE(x.kind == y.kind && x.first == y.first && x.count == y.count && x.y_low == y.y_low &&
                x.y_high == y.y_high && x.dash_offset == y.dash_offset)
        << "op " << i;
  }
  EXPECT_EQ(a.points, b.points);
  ASSERT_EQ(a.contours.size(), b.contours.size());
  for (size_t i = 0; i < a.contours.size(); ++i) {
    EXPECT_TRUE(a.contours[i].begin == b.contours[i].begin && a.contours[i].end == b.contours[i].end) << i;
  }
  EXPECT_EQ(a.pens, b.pens);
  EXPECT_EQ(a.segments, b.segments);
}

// Lines, a glyph-like fill and a dot in a dashed pen, then a solid one.
void record_first(OpRecorder& r) {
  r.set_pen({{0, 0, 255}, 0.5, {1.0, 0.5}});
  r.move_to({10, 10});
  for (int i = 1; i <= 40; ++i) r.line_to({10.0 + i, 10.0 + (i % 3)});
  const std::vector<std::vector<SheetPoint>> square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  ASSERT_TRUE(r.begin_fill({2, 0, 0, 2, 30, 40}));
  for (const auto& contour : square) r.fill_contour(contour);
  r.end_fill();
  r.dot({5, 6});
}

void record_second(OpRecorder& r) {
  r.set_pen({{255, 0, 0}, 0.3, {}});
  r.move_to({1, 2});
  r.line_to({3, 4});
  r.dot({7, 8});
}

TEST(OpRecorder, ABatchLetGoOfIsFilledAgainAsANewOneWouldBe) {
  // The first batch is let go of while the second is recorded; the third
  // is recorded into it.
  OpRecorder recycling;
  record_first(recycling);
  BatchRef first = recycling.take();
  const OpBatch* room = first.get();
  first.reset();
  record_second(recycling);
  const BatchRef second = recycling.take();
  record_second(recycling);
  const BatchRef third = recycling.take();
  EXPECT_EQ(third.get(), room) << "the batch let go of was not filled again";

  // The same with every batch held: each is a new one.
  OpRecorder fresh;
  record_first(fresh);
  const BatchRef held = fresh.take();
  record_second(fresh);
  const BatchRef held_second = fresh.take();
  record_second(fresh);
  const BatchRef expected = fresh.take();
  expect_same(*third, *expected);
  expect_same(*second, *held_second);
}

}  // namespace
}  // namespace dxygl
