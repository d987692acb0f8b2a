// What the text records work out from the font attributes, kept in the plot
// state for the last few attribute values met.  Each entry records the
// values it was worked out from; a text record looks for the entry of the
// values it finds, whatever set them, and works out a new one when there is
// none.  Plots switch between a few fonts (titles, labels, values): each is
// worked out once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "fonts/font_size.h"
#include "fonts/metrics.h"

namespace kmf2pl {

// The last N entries of one kind, each for its own key: the entry used last
// is looked at first, then the others; a new key takes the place of the
// entry worked out longest ago.
template <class Entry, int N>
class RecentEntries {
 public:
  // The entry for key; a new one gets the key and is then filled by
  // work_out(entry).
  template <class Key, class WorkOut>
  Entry& get(const Key& key, WorkOut&& work_out) {
    if (count_ != 0 && entries_[last_].key == key) return entries_[last_];
    for (int i = 0; i < count_; ++i) {
      if (entries_[i].key == key) {
        last_ = i;
        return entries_[i];
      }
    }
    if (count_ < N) {
      last_ = count_++;
    } else {
      last_ = oldest_;
      oldest_ = (oldest_ + 1) % N;
    }
    Entry& entry = entries_[last_];
    entry.key = key;
    work_out(entry);
    return entry;
  }

 private:
  Entry entries_[N];
  int count_ = 0;   // entries worked out, the first count_
  int last_ = 0;    // the entry used last
  int oldest_ = 0;  // the next to go once all are taken
};

// The font size and the spacing; the spacing is kept as its bits, so that
// -0.0 and NaNs are kept apart.
struct SizeAndSpacing {
  int32_t font_size = 0;
  uint64_t spacing_bits = 0;

  static SizeAndSpacing of(int32_t size, double spacing) { return {size, std::bit_cast<uint64_t>(spacing)}; }
  bool operator==(const SizeAndSpacing&) const = default;
};

// The font code, style and size.
struct FontAndSize {
  char font_code = 0;
  char font_style = 0;
  int32_t font_size = 0;

  bool operator==(const FontAndSize&) const = default;
};

// The S record: the lead-in and, for each width class, the advance in
// steps, (size * factor + spacing) * 14.1.  They depend on the font size
// and the spacing alone; the font code only picks the classes.
struct TextAdvances {
  SizeAndSpacing key;
  int32_t lead_in = 0;
  uint32_t ready = 0;  // bit k: advances[k] is worked out
  PreparedAdvance advances[WIDTH_CLASS_COUNT];
};

// The size command of the F record, and the K record's baseline offset and
// Kanji size command: each depends on the font code, style and size.
struct SizeCommand {
  FontAndSize key;
  uint8_t length = 0;
  char text[SIZE_COMMAND_CHARS] = {};
};
struct KanjiMetrics {
  FontAndSize key;
  int32_t baseline_offset = 0;
  uint8_t size_command_length = 0;
  char size_command[SIZE_COMMAND_CHARS] = {};
};

// The K record's advance for a text of n characters, (n * size * 0.8 +
// spacing) * 14.1, made ready for sums; for each count up to the longest
// text.
inline constexpr int KANJI_COUNTS = 128;
struct KanjiAdvances {
  SizeAndSpacing key;
  uint64_t ready[KANJI_COUNTS / 64] = {};  // bit n % 64 of word n / 64: of[n] is worked out
  PreparedAdvance of[KANJI_COUNTS];
};

// Sixteen fonts of each kind; four for the Kanji advances, which are large.
inline constexpr int RECENT_FONTS = 16;
struct TextCache {
  RecentEntries<TextAdvances, RECENT_FONTS> text;
  RecentEntries<SizeCommand, RECENT_FONTS> size_commands;
  RecentEntries<KanjiMetrics, RECENT_FONTS> kanji;
  RecentEntries<KanjiAdvances, 4> kanji_advances;
};

}  // namespace kmf2pl
