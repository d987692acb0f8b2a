// PNG and PDF previews: the sheet painted through cairo.
#pragma once

#include <istream>
#include <ostream>

#include "options.h"
#include "run.h"

namespace dxyview {

// Draws the stream into the PNG or PDF that options ask for and writes the
// figures that --stats asks for; the exit status.
int preview_image(const ViewOptions& options, PictureFormat format, const RunEnvironment& environment,
                  std::istream& input, std::ostream& out, std::ostream& err);

}  // namespace dxyview
