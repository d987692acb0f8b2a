#include "metafile/conversion.h"
#include "text/text.h"

namespace kmf2pl {

// Drawn in a later step.
void draw_kanji(Conversion&, const MetaRecord&) {}

}  // namespace kmf2pl
