// What the text records work out from the font attributes, kept in the plot
// state while the attributes stay.  Each part records the attribute values
// it was worked out from and is worked out again when a text record finds
// them changed, whatever changed them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/font.h"
#include "text/metrics.h"

namespace kmf2pl {

// What an entry depending on the font size and the spacing alone was
// worked out for; the spacing is kept as its bits, so that -0.0 and NaNs
// are kept apart.
struct SizeAndSpacing {
  bool valid = false;
  int32_t font_size = 0;
  uint64_t spacing_bits = 0;

  // True when the entry must be worked out again for this size and
  // spacing, which it is then taken to be for.
  bool renew(int32_t size, double spacing) {
    const uint64_t bits = std::bit_cast<uint64_t>(spacing);
    if (valid && font_size == size && spacing_bits == bits) return false;
    valid = true;
    font_size = size;
    spacing_bits = bits;
    return true;
  }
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

// The K record: the baseline offset and the Kanji size command, which
// depend on the font code, style and size.
struct KanjiMetrics {
  bool valid = false;
  char font_code = 0;
  char font_style = 0;
  int32_t font_size = 0;
  int32_t baseline_offset = 0;
  uint8_t size_command_length = 0;
  char size_command[SIZE_COMMAND_CHARS] = {};
};

// The K record's advance for a text of n characters, (n * size * 0.8 +
// spacing) * 14.1, made ready for sums; for each count up to the longest
// text, while the font size and the spacing stay.
inline constexpr int KANJI_COUNTS = 128;
struct KanjiAdvances {
  SizeAndSpacing key;
  uint64_t ready[KANJI_COUNTS / 64] = {};  // bit n % 64 of word n / 64: of[n] is worked out
  PreparedAdvance of[KANJI_COUNTS];
};

struct TextCache {
  TextAdvances text;
  KanjiMetrics kanji;
  KanjiAdvances kanji_advances;
};

}  // namespace kmf2pl
