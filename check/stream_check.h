// The check of a saved stream before --send sends it: the DXY-GL toolkit's
// strict reader over the whole file.  In a library of its own that the
// program links and hands to the run (RunEnvironment::check_stream), so that
// the converter's core does not depend on the toolkit.
#pragma once

#include <string>

namespace kmf2pl {

// Reads the open file fd from its start to its end; empty when every line
// is a command the strict reader takes, else "line N: what is wrong" for
// the first that is not (or what failed in reading).
std::string check_saved_stream(int fd);

}  // namespace kmf2pl
