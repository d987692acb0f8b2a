// Pen holders and their inks: the default inks, kmf2pl's pen table, colour
// names, and how the line types are dashed.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/units.h"

namespace dxygl {

inline constexpr double DEFAULT_PEN_WIDTH_MM = 0.3;

struct PenInk {
  std::string colour = "#000000";
  double width_mm = DEFAULT_PEN_WIDTH_MM;
};

// By holder; holder 0 holds no pen.
using HolderInks = std::array<PenInk, MAX_HOLDER + 1>;

inline constexpr int COLOUR_COUNT = 8;

struct NamedColour {
  std::string_view name;
  std::string_view value;
};

// The KMF colours 0 to 7 as they are drawn.  Green, cyan and yellow are a
// little darker than pure so that they show on white paper; white ink is
// drawn in light grey so that it can be seen at all.
inline constexpr std::array<NamedColour, COLOUR_COUNT> KMF_COLOURS = {{
    {"black", "#000000"},
    {"blue", "#0000ff"},
    {"red", "#ff0000"},
    {"magenta", "#ff00ff"},
    {"green", "#00a000"},
    {"cyan", "#00b0d0"},
    {"yellow", "#e0c000"},
    {"white", "#c8c8c8"},
}};

// kmf2pl's pen table: the holder of each colour, colour 0 first.
struct PenTable {
  std::array<int, COLOUR_COUNT> holder_of_colour{1, 2, 3, 4, 5, 6, 7, 8};
};

// "-C" text as kmf2pl takes it: one digit per colour from colour 0, up to
// eight; colours after the last digit keep their holders.
bool parse_pen_table(std::string_view digits, PenTable& table, std::string& error);

// The ink of every holder: a holder shows the colour that the table puts in
// it (the lowest such colour when it is named twice), else the colour that
// the default table puts there.
HolderInks inks_for(const PenTable& table, double width_mm);

// The pen in the carriage before the first "J": white's, as the converter
// assumes after "^IN"; 0 when white's holder is no holder 1 to 8.
int first_holder(const PenTable& table);

// A colour name of KMF_COLOURS or #rgb / #rrggbb, as "#rrggbb".
std::optional<std::string> parse_colour(std::string_view text);

// "H=COLOUR[:WIDTH]", several separated by commas.
bool apply_ink_option(std::string_view text, HolderInks& inks, std::string& error);

// "B" gives the length of one dash pattern in 0.1 mm.
inline constexpr double STEPS_PER_LINE_SCALE = 0.1 / MM_PER_STEP;

// The dash pattern of a line type as shares of one pattern length, on and
// off in turn; empty for a solid line.
std::span<const double> dash_pattern(int line_type);

}  // namespace dxygl
