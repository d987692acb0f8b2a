/*
 * Numbers each distinct decimal and attribute set, so that equal states share one id and an item
 * carries just that. In both tables a hash map finds the id, which is also an index into vectors
 * that only grow, so ids stay valid.
 */
#include "model.h"

#include <bit>

namespace dxygl::optimise {

// Takes id 0, which a default AttributeSet refers to.
DecimalTable::DecimalTable(double initial, std::string_view initial_text) { id(initial, initial_text); }

// The first text wins: after 3 came as "3.00", a later "3" gets the same id and its text is
// dropped.
uint32_t DecimalTable::id(double value, std::string_view text) {
  // +0 and -0 are one size.
  const uint64_t key = value == 0 ? 0 : std::bit_cast<uint64_t>(value);
  const auto [it, inserted] = ids_.try_emplace(key, static_cast<uint32_t>(values_.size()));
  if (inserted) {
    values_.push_back(value);
    texts_.emplace_back(text);
  }
  return it->second;
}

size_t DecimalTable::held_bytes() const {
  size_t bytes = values_.capacity() * sizeof(double) + texts_.capacity() * sizeof(std::string);
  for (const std::string& t : texts_) bytes += t.capacity();
  // A node and a bucket per entry, as the standard library's hash map keeps them.
  return bytes + ids_.size() * (sizeof(uint64_t) + sizeof(uint32_t) + 2 * sizeof(void*)) +
         ids_.bucket_count() * sizeof(void*);
}

// Unsigned casts stop sign extension: pen -1 enters as 65535. The final shift folds high bits into
// the low ones.
size_t AttributeTable::Hash::operator()(const AttributeSet& s) const {
  uint64_t h = static_cast<uint16_t>(s.pen);
  h = h * 0x100000001B3ull ^ static_cast<uint32_t>(s.line_type);
  h = h * 0x100000001B3ull ^ static_cast<uint32_t>(s.line_scale);
  h = h * 0x100000001B3ull ^ static_cast<uint32_t>(s.direction);
  h = h * 0x100000001B3ull ^ s.char_size;
  h = h * 0x100000001B3ull ^ s.slant;
  return static_cast<size_t>(h ^ (h >> 29));
}

uint32_t AttributeTable::id(const AttributeSet& set) {
  const auto [it, inserted] = ids_.try_emplace(set, static_cast<uint32_t>(sets_.size()));
  if (inserted) sets_.push_back(set);
  return it->second;
}

size_t AttributeTable::held_bytes() const {
  return sets_.capacity() * sizeof(AttributeSet) +
         ids_.size() * (sizeof(AttributeSet) + sizeof(uint32_t) + 2 * sizeof(void*)) +
         ids_.bucket_count() * sizeof(void*);
}

// All three go together, since items hold offsets into the others; capacity normally stays
// reserved.
void Batch::clear() {
  items.clear();
  points.clear();
  bytes.clear();
}

size_t Batch::held_bytes() const {
  return items.capacity() * sizeof(Item) + points.capacity() * sizeof(StepPoint) + bytes.capacity();
}

}  // namespace dxygl::optimise
