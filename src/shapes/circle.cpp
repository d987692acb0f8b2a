#include "metafile/conversion.h"
#include "shapes/shapes.h"

namespace kmf2pl {

// Drawn in a later step.
void draw_circle(Conversion&, const MetaRecord&) {}

}  // namespace kmf2pl
