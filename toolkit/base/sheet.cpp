#include "base/sheet.h"

#include "base/ascii.h"
#include "base/units.h"

namespace dxygl {
namespace {

struct PaperSize {
  std::string_view name;
  double short_mm;
  double long_mm;
};

constexpr PaperSize PAPERS[] = {{"a4", 210, 297}, {"a3", 297, 420}};

}  // namespace

std::optional<Sheet> parse_paper(std::string_view text) {
  const std::string name = ascii_lowered(text);
  for (const PaperSize& paper : PAPERS) {
    if (name.compare(0, paper.name.size(), paper.name) != 0) continue;
    const std::string rest = name.substr(paper.name.size());
    std::string upper_name(paper.name);
    upper_name[0] = 'A';
    if (rest.empty() || rest == "p" || rest == "-portrait") {
      return Sheet{upper_name + " portrait", paper.short_mm, paper.long_mm};
    }
    if (rest == "l" || rest == "-landscape") {
      return Sheet{upper_name + " landscape", paper.long_mm, paper.short_mm};
    }
  }
  return std::nullopt;
}

bool fits_on(const Sheet& sheet, const Bounds& b) {
  // Compared in plotter steps, where the sheet's edges are whole numbers:
  // a product in millimetres may round either way (x87 keeps it wider).
  return b.empty || (b.min_x >= 0 && b.min_y >= 0 && b.max_x <= sheet.width_mm * STEPS_PER_MM &&
                     b.max_y <= sheet.height_mm * STEPS_PER_MM);
}

}  // namespace dxygl
