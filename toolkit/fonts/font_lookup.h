// Finding the Japanese font through a fontconfig configuration.
#pragma once

#include <fontconfig/fontconfig.h>

#include <optional>

#include "fonts/kanji_font.h"

namespace dxygl {

// The first font, in fontconfig's order for a Japanese gothic, that covers
// Japanese and opens as a KanjiFont.  KanjiFont::find() asks the system's
// configuration.
std::optional<KanjiFont> find_kanji_font(FcConfig* config);

}  // namespace dxygl
