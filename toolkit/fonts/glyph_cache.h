// A cache of the glyphs last used, of a fixed number of entries: a plot's
// text uses few characters over and over, and a font holds thousands.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "fonts/outline.h"

namespace dxygl {

// Shared so that a glyph a caller still holds outlives its eviction.
using GlyphRef = std::shared_ptr<const OutlineGlyph>;

class GlyphCache {
 public:
  explicit GlyphCache(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // The entry for a code point, or nullptr when it is not cached; an entry
  // holds nullptr itself when the font has no glyph for the code point.
  const GlyphRef* find(char32_t code) {
    const auto it = index_.find(code);
    if (it == index_.end()) return nullptr;
    // Most recently used to the front.
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  // Keeps the entry, dropping the least recently used one when full; an
  // entry already cached stays as it is.
  const GlyphRef& insert(char32_t code, GlyphRef glyph) {
    if (const GlyphRef* known = find(code)) return *known;
    if (order_.size() == capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(code, std::move(glyph));
    index_.emplace(code, order_.begin());
    return order_.front().second;
  }

  size_t size() const { return order_.size(); }

 private:
  using Entry = std::pair<char32_t, GlyphRef>;
  size_t capacity_;
  std::list<Entry> order_;
  std::unordered_map<char32_t, std::list<Entry>::iterator> index_;
};

}  // namespace dxygl
