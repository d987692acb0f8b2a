#pragma once

#include <string_view>

#include "conversion/settings.h"

namespace kmf2pl {

// An option is read from a buffer of this many characters; the rest of a
// longer argument is never seen.
inline constexpr size_t OPTION_CHARS = 15;

// Applies one command-line option to the settings.  Never reports an error:
// unknown letters are ignored and a malformed value is read as far as it goes.
void apply_option(Settings& settings, std::string_view option);

// The fill pitch in plotter steps for a pen width in mm, formed in extended
// precision so that widths on a multiple of 0.5 mm fall one step short.
int16_t pitch_for_pen_width(double width_mm);

}  // namespace kmf2pl
