#include "metafile/conversion.h"
#include "text/text.h"

namespace kmf2pl {

// Drawn in a later step.
void set_font(Conversion&, const MetaRecord&) {}

}  // namespace kmf2pl
