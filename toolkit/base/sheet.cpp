/*
 * Finds a named paper's size in millimetres and measures how far a drawing's box, held in plotter
 * steps, passes the sheet's edges. overrun does the measuring, and both fits_on and overrun_text
 * rest on it, so the warning is empty exactly when the box fits.
 */
#include "base/sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/number_text.h"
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
    // What follows the size picks the orientation; an unknown ending falls through to nullopt.
    // "A3-landscape" leaves "-landscape" and gives 420 by 297 mm.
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

// The left and bottom edges lie at 0, so a min_x of -12 is 12 steps past the left. Inside an edge
// the difference is not positive and becomes 0.
Overrun overrun(const Sheet& sheet, const Bounds& b) {
  if (b.empty) return {};
  // Compared in plotter steps, where the sheet's edges are whole numbers:
  // a product in millimetres may round either way (x87 keeps it wider).
  return {std::max(0.0, -b.min_x), std::max(0.0, b.max_x - sheet.width_mm * STEPS_PER_MM),
          std::max(0.0, -b.min_y), std::max(0.0, b.max_y - sheet.height_mm * STEPS_PER_MM)};
}

bool fits_on(const Sheet& sheet, const Bounds& b) { return !overrun(sheet, b).any(); }

namespace {

// Millimetres to a tenth, the tenth always written ("5.0"); what rounds to
// nothing is "less than 0.1".
std::string tenths_mm(double steps) {
  const double mm = std::round(steps * MM_PER_STEP * 10) / 10;
  // Tested after rounding, so 0.04 mm counts as 0 here and is not printed as "0.0 mm".
  if (mm == 0) return "less than 0.1 mm";
  std::string text = number_text(mm, 1);
  // number_text drops trailing zeros, so 5.0 arrives as "5".
  if (text.find('.') == std::string::npos) text += ".0";
  return text + " mm";
}

}  // namespace

std::string overrun_text(const Sheet& sheet, const Bounds& steps) {
  const Overrun o = overrun(sheet, steps);
  const std::pair<double, std::string_view> edges[] = {
      {o.left, "the left edge"}, {o.right, "the right edge"}, {o.bottom, "the bottom"}, {o.top, "the top"}};
  std::vector<std::string> parts;
  for (const auto& [by, edge] : edges) {
    if (by > 0) parts.push_back(tenths_mm(by) + " past " + std::string(edge));
  }
  if (parts.empty()) return {};
  std::string text = "the drawing runs ";
  for (size_t i = 0; i < parts.size(); ++i) {
    // Only the last part is joined by "and": three parts read "A, B and C".
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text + " of " + sheet.name;
}

}  // namespace dxygl
