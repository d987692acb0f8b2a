// One run of dxyview, from the command line to the exit status.
#pragma once

#include <istream>
#include <ostream>

#include "kanji_font.h"

namespace dxyview {

enum ExitStatus : int { EXIT_OK = 0, EXIT_FAILED = 1 };

// What a run takes from the machine besides its streams; the tests put
// their own in.
struct RunEnvironment {
  KanjiFontFinder find_kanji_font = find_installed_kanji_font;
};

// Runs dxyview as the program does for argv (argv[0] is the program name),
// with in, out and err in place of the standard streams.
int run_dxyview(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err,
                const RunEnvironment& environment = {});

}  // namespace dxyview
