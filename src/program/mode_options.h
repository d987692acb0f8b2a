// The long options that choose how the program runs, as opposed to the
// conversion options (-C, -W, ...) that fill the settings.
#pragma once

#include <string_view>
#include <vector>

namespace kmf2pl {

struct ModeOptions {
  // --check: read the input and the options as a conversion would, send
  // nothing, and report what would go wrong or surprise.
  bool check = false;
  // --quiet: no banner, no comment echo and no progress line; errors are
  // still reported.
  bool quiet = false;
};

// True when arg is one of the mode options, which it then sets.
bool take_mode_option(std::string_view arg, ModeOptions& modes);

// Takes the mode options out of args (the program name excluded), wherever
// they stand, and returns what they leave, in order.
std::vector<const char*> take_mode_options(const std::vector<const char*>& args, ModeOptions& modes);

}  // namespace kmf2pl
