// A dxyview built without cairo writes SVG only.
#include "image.h"
#include "playing.h"
#include "run.h"

namespace dxyview {

int preview_image(const ViewOptions&, PictureFormat format, const RunEnvironment&, std::istream&, std::ostream&,
                  std::ostream& err) {
  err << PROGRAM << ": cannot write " << format_name(format)
      << ": this dxyview was built without cairo and writes SVG only (Debian: libcairo2-dev)\n";
  return EXIT_FAILED;
}

}  // namespace dxyview
