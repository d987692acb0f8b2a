// One run of dxyview, from the command line to the exit status.
#pragma once

#include <istream>
#include <ostream>

namespace dxyview {

enum ExitStatus : int { EXIT_OK = 0, EXIT_FAILED = 1 };

// Runs dxyview as the program does for argv (argv[0] is the program name),
// with in, out and err in place of the standard streams.
int run_dxyview(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace dxyview
