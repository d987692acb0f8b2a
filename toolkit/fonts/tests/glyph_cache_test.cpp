/*
 * Checks the eviction order of the glyph cache, the lifetime of evicted glyphs and repeated
 * inserts, using tiny capacities and telling glyphs apart by their advance. A find() also moves
 * its entry to the front, so the lookups in these tests are part of the setup.
 */
#include "fonts/glyph_cache.h"

#include <gtest/gtest.h>

namespace dxygl {
namespace {

GlyphRef glyph_of_width(double advance) {
  auto g = std::make_shared<OutlineGlyph>();
  g->advance = advance;
  return g;
}

TEST(GlyphCache, KeepsTheMostRecentlyUsedAndHoldsMissingGlyphsToo) {
  GlyphCache cache(2);
  cache.insert(U'a', glyph_of_width(1));
  cache.insert(U'b', nullptr);  // a character the font lacks
  ASSERT_NE(cache.find(U'b'), nullptr);
  EXPECT_EQ(*cache.find(U'b'), nullptr);
  // 'a' used last, so 'b' goes when 'c' comes.
  ASSERT_NE(cache.find(U'a'), nullptr);
  cache.insert(U'c', glyph_of_width(3));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(U'b'), nullptr);
  ASSERT_NE(cache.find(U'a'), nullptr);
  EXPECT_EQ((*cache.find(U'a'))->advance, 1);
  EXPECT_EQ((*cache.find(U'c'))->advance, 3);
}

TEST(GlyphCache, AGlyphHeldByTheCallerOutlivesItsEviction) {
  GlyphCache cache(1);
  // A copy of the shared pointer, not a reference: the returned reference points into the entry
  // that the next insert destroys.
  const GlyphRef held = cache.insert(U'x', glyph_of_width(0.5));
  cache.insert(U'y', glyph_of_width(1));
  EXPECT_EQ(cache.find(U'x'), nullptr);
  EXPECT_EQ(held->advance, 0.5);
}

TEST(GlyphCache, AnEntryAlreadyCachedStays) {
  GlyphCache cache(4);
  cache.insert(U'a', glyph_of_width(1));
  // The glyph of width 2 is dropped and the first entry returned.
  EXPECT_EQ(cache.insert(U'a', glyph_of_width(2))->advance, 1);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace dxygl
