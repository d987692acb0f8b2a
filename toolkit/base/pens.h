// Pen holders and their inks: the default inks, kmf2pl's pen table, colour
// names and the sheets that can be named.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "reader/command.h"
#include "sinks/svg.h"

namespace dxygl {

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

inline constexpr double DEFAULT_PEN_WIDTH_MM = 0.3;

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
std::array<PenInk, MAX_HOLDER + 1> inks_for(const PenTable& table, double width_mm);

// The pen in the carriage before the first "J": white's, as the converter
// assumes after "^IN"; 0 when white's holder is no holder 1 to 8.
int first_holder(const PenTable& table);

// A colour name of KMF_COLOURS or #rgb / #rrggbb, as "#rrggbb".
std::optional<std::string> parse_colour(std::string_view text);

// "H=COLOUR[:WIDTH]", several separated by commas.
bool apply_ink_option(std::string_view text, std::array<PenInk, MAX_HOLDER + 1>& inks, std::string& error);

// A4 or A3, portrait unless "L" or "-landscape" follows: A4, A4L, A3-landscape.
std::optional<Sheet> parse_paper(std::string_view text);

}  // namespace dxygl
