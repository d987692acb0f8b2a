/*
 * Reads pen tables, colours and ink options from text, and works out what each holder draws with
 * and how a line type is dashed. A PenTable leads from colour to holder; inks_for turns that round
 * into HolderInks, indexed by holder, and apply_ink_option changes entries of such an array in
 * place. Holder 0 means no pen, so a table entry is tested against 1 to MAX_HOLDER before it
 * serves as an index. Bad input comes back as false with an error text, or as nullopt from
 * parse_colour.
 */
#include "base/pens.h"

#include <charconv>
#include <iterator>

#include "base/ascii.h"
#include "base/number_text.h"

namespace dxygl {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool parse_positive(std::string_view text, double& value) { return parse_finite(text, value) && value > 0; }

// On and off shares alternate, so every array has an even length. They sum to 1 except in DOTTED
// and SHORT_DASH, whose 0.5 lets the cycle run twice in one pattern length.
constexpr double DASHED[] = {0.7, 0.3};
constexpr double DOTTED[] = {0.1, 0.4};
constexpr double DASH_DOT[] = {0.6, 0.15, 0.1, 0.15};
constexpr double DASH_DOT_DOT[] = {0.5, 0.1, 0.1, 0.1, 0.1, 0.1};
constexpr double LONG_DASH[] = {0.85, 0.15};
constexpr double SHORT_DASH[] = {0.25, 0.25};

}  // namespace

bool parse_pen_table(std::string_view digits, PenTable& table, std::string& error) {
  if (digits.empty() || digits.size() > COLOUR_COUNT) {
    error = "pen table \"" + std::string(digits) + "\": expected 1 to 8 digits";
    return false;
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') {
      error = "pen table \"" + std::string(digits) + "\": expected 1 to 8 digits";
      return false;
    }
    // 0 and 9 are stored as well, though neither names a holder; inks_for and first_holder pass
    // over such entries.
    table.holder_of_colour[i] = digits[i] - '0';
  }
  return true;
}

HolderInks inks_for(const PenTable& table, double width_mm) {
  HolderInks inks;
  for (int holder = 1; holder <= MAX_HOLDER; ++holder) {
    inks[static_cast<size_t>(holder)] = {std::string(KMF_COLOURS[static_cast<size_t>(holder - 1)].value), width_mm};
  }
  inks[0].width_mm = width_mm;
  // Counting down lets the lowest colour write last and win. With the table "11", holder 1 is set
  // to blue and then to black, while holder 2, now named by no colour, keeps its default blue.
  for (int colour = COLOUR_COUNT - 1; colour >= 0; --colour) {
    const int holder = table.holder_of_colour[static_cast<size_t>(colour)];
    if (holder >= 1 && holder <= MAX_HOLDER) {
      inks[static_cast<size_t>(holder)].colour = KMF_COLOURS[static_cast<size_t>(colour)].value;
    }
  }
  return inks;
}

int first_holder(const PenTable& table) {
  const int holder = table.holder_of_colour[COLOUR_COUNT - 1];
  return holder >= 1 && holder <= MAX_HOLDER ? holder : 0;
}

std::optional<std::string> parse_colour(std::string_view text) {
  const std::string name = ascii_lowered(text);
  for (const NamedColour& colour : KMF_COLOURS) {
    if (name == colour.name) return std::string(colour.value);
  }
  if ((name.size() != 4 && name.size() != 7) || name[0] != '#') return std::nullopt;
  for (size_t i = 1; i < name.size(); ++i) {
    if (!is_hex(name[i])) return std::nullopt;
  }
  if (name.size() == 7) return name;
  // Each short digit is doubled: "#0af" gives "#00aaff".
  return std::string{'#', name[1], name[1], name[2], name[2], name[3], name[3]};
}

bool apply_ink_option(std::string_view text, HolderInks& inks, std::string& error) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Without a comma, npos + 1 would wrap to 0 and hand back the whole text, so the loop would
    // never end.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = item.find('=');
    const std::string_view holder_text = item.substr(0, equals);
    int holder = 0;
    // from_chars stops at the first character that is no digit, so the end pointer is compared
    // too; that refuses "2x=red".
    const auto holder_end = std::from_chars(holder_text.data(), holder_text.data() + holder_text.size(), holder);
    if (equals == std::string_view::npos || holder_end.ec != std::errc() ||
        holder_end.ptr != holder_text.data() + holder_text.size() || holder < 1 || holder > MAX_HOLDER) {
      error = "ink \"" + std::string(item) + "\": expected HOLDER=COLOUR[:WIDTH] with a holder 1 to 8";
      return false;
    }
    std::string_view colour_text = item.substr(equals + 1);
    std::optional<double> width;
    const size_t colon = colour_text.find(':');
    if (colon != std::string_view::npos) {
      double w = 0;
      if (!parse_positive(colour_text.substr(colon + 1), w)) {
        error = "ink \"" + std::string(item) + "\": the width must be a positive number of mm";
        return false;
      }
      width = w;
      colour_text = colour_text.substr(0, colon);
    }
    const std::optional<std::string> colour = parse_colour(colour_text);
    if (!colour) {
      error = "ink \"" + std::string(item) +
              "\": unknown colour (black, blue, red, magenta, green, cyan, yellow, white or #rrggbb)";
      return false;
    }
    // Written only after the whole item has parsed. An item without a width leaves the holder's
    // own: "1=red:0.5,1=blue" ends with holder 1 blue at 0.5 mm.
    PenInk& ink = inks[static_cast<size_t>(holder)];
    ink.colour = *colour;
    if (width) ink.width_mm = *width;
  }
  return true;
}

std::span<const double> dash_pattern(int line_type) {
  // The sign is ignored, so -2 is dotted like 2. The spans point at constants that last for the
  // whole run.
  switch (line_type < 0 ? -line_type : line_type) {
    case 1: return {DASHED, std::size(DASHED)};
    case 2: return {DOTTED, std::size(DOTTED)};
    case 3: return {DASH_DOT, std::size(DASH_DOT)};
    case 4: return {DASH_DOT_DOT, std::size(DASH_DOT_DOT)};
    case 5: return {LONG_DASH, std::size(LONG_DASH)};
    case 6: return {SHORT_DASH, std::size(SHORT_DASH)};
    default: return {};
  }
}

}  // namespace dxygl
