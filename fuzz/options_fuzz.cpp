// Fuzz target: option strings, one per line, applied in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "program/options.h"

// Applies the pieces between line feeds to one Settings object, so later options act on what
// earlier ones left, then aborts if the result breaks a rule about pens or offsets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kmf2pl::Settings settings;
  const kmf2pl::Settings defaults;
  bool touched_offsets = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view option = text.substr(0, end);
    // Only the second character is looked at, so "-X5" and "/y" both count, whatever the first
    // character is.
    if (option.size() >= 2 && (option[1] == 'X' || option[1] == 'x' || option[1] == 'Y' || option[1] == 'y')) {
      touched_offsets = true;
    }
    kmf2pl::apply_option(settings, option);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  // Pen holders come from single digits only.
  for (int16_t pen : settings.pen_table) {
    if (pen < 0 || pen > 9) std::abort();
  }
  if (!touched_offsets && (settings.x_offset != defaults.x_offset || settings.y_offset != defaults.y_offset)) {
    std::abort();
  }
  return 0;
}
