#include "metafile/conversion.h"
#include "shapes/shapes.h"

namespace kmf2pl {

// Drawn in a later step.
void draw_point(Conversion&, const MetaRecord&) {}

}  // namespace kmf2pl
