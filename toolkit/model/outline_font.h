// Where the plotter takes the look of its Japanese text from: an outline
// font that a program hands it (fonts/kanji_font.h reads an installed one).
#pragma once

#include "base/outline.h"
#include "reader/command.h"

namespace dxygl {

class OutlineFont {
 public:
  virtual ~OutlineFont() = default;
  // The outline of a JIS X 0208 character (code.kanji) or of a byte of 0x80
  // and above (the half-width katakana); nullptr when the font has none,
  // and the character is drawn as a box.  Valid until the next call.
  virtual const OutlineGlyph* outline(PrintedChar code) = 0;
};

}  // namespace dxygl
