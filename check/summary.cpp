/*
 * Builds the closing line of a check from the finding count and the model's figures. Small helpers
 * format lengths, times and counts, and the parts are joined with semicolons; sheets appear only
 * when something is drawn, and unread stream lines only when there are some.
 */
#include "check/summary.h"

#include <cmath>
#include <cstdio>

namespace kmf2pl::check {
namespace {

// One decimal: -0.04 prints as "-0.0" and is returned as "0.0".
std::string mm(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", v);
  // No "-0.0" for a value that rounds to zero from below.
  return std::string(text) == "-0.0" ? "0.0" : text;
}

// h:mm:ss, rounded to the second.
std::string clock_time(double seconds) {
  const long long total = std::llround(seconds);
  char text[48];
  // 3725 seconds give 1, 62 % 60 = 2 and 5, so "1:02:05"; hours have no upper limit and are not
  // padded.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

std::string counted(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string extent(const PlotFigures& f) {
  if (!f.drawn) return "nothing drawn";
  // The size is rounded from the exact difference, so it can differ from the printed ends: 0.04 to
  // 1.06 shows as 0.0 to 1.1 but is 1.0 wide.
  return "drawing " + mm(f.max_x_mm - f.min_x_mm) + " x " + mm(f.max_y_mm - f.min_y_mm) + " mm, x " + mm(f.min_x_mm) +
         " to " + mm(f.max_x_mm) + " and y " + mm(f.min_y_mm) + " to " + mm(f.max_y_mm) +
         " mm from the plotter's origin";
}

std::string sheets(const PlotFigures& f) {
  if (f.sheets.empty()) return "fits no A4 or A3 sheet";
  std::string text = "fits ";
  for (size_t i = 0; i < f.sheets.size(); ++i) text += (i > 0 ? ", " : "") + f.sheets[i];
  return text;
}

}  // namespace

std::string summary_line(std::string_view input, int64_t findings, const PlotFigures& figures) {
  std::string line =
      std::string(input) + ": " + (findings == 0 ? "no findings" : counted(findings, "finding", "findings"));
  line += "; " + extent(figures) + (figures.drawn ? "; " + sheets(figures) : std::string()) + "; " +
          counted(figures.pen_changes, "pen change", "pen changes") + "; estimated plotting time " +
          clock_time(figures.seconds);
  if (figures.unread_lines > 0) {
    line += "; " + counted(figures.unread_lines, "stream line", "stream lines") + " the plotter model does not take";
  }
  return line + "\n";
}

}  // namespace kmf2pl::check
