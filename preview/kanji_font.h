// The Japanese outline font of one run: looked for at the first character
// that needs it, so that a stream without Japanese text never waits for
// the font lookup, and told once when there is none.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "model/outline_font.h"

namespace dxyview {

// The font to draw with, or nullptr when none is installed.
using KanjiFontFinder = std::function<std::unique_ptr<dxygl::OutlineFont>()>;

// The machine's best Japanese font (fontconfig's, read with FreeType), or
// nullptr; always nullptr when dxyview was built without those libraries.
std::unique_ptr<dxygl::OutlineFont> find_installed_kanji_font();

// The warning when there is no font: which package to install.
std::string no_kanji_font_warning();

class LazyKanjiFont : public dxygl::OutlineFont {
 public:
  LazyKanjiFont(KanjiFontFinder finder, std::ostream& err) : finder_(std::move(finder)), err_(err) {}

  const dxygl::OutlineGlyph* outline(dxygl::PrintedChar code) override;

 private:
  KanjiFontFinder finder_;
  std::ostream& err_;
  bool looked_ = false;
  std::unique_ptr<dxygl::OutlineFont> font_;
};

}  // namespace dxyview
