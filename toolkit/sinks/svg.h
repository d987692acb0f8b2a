// Writes the sheet as SVG in real millimetres: every pen-down motion as
// path data in plotter steps, placed by one transform that scales steps to
// millimetres and turns the y axis downwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "reader/command.h"
#include "model/plotter.h"

namespace dxygl {

struct Sheet {
  std::string name;
  double width_mm = 0;  // along the plotter's x axis
  double height_mm = 0;
};

struct PenInk {
  std::string colour = "#000000";
  double width_mm = 0.3;
};

struct SvgOptions {
  std::optional<Sheet> paper;  // none: the drawing's extent and a margin
  double margin_mm = 5;
  bool travel = false;                      // overlay the pen-up travel
  std::array<PenInk, MAX_HOLDER + 1> inks;  // by holder; holder 0 holds no pen
};

// The dash pattern of a line type as shares of one pattern length, on and
// off in turn; empty for a solid line.
std::span<const double> dash_pattern(int line_type);

// Appends v rounded to the given number of decimals, trailing zeros dropped.
void append_number(std::string& out, double v, int decimals);

// Text that is kept in a temporary file once it grows, so that a large plot
// costs disk rather than memory.  Stays in memory when no temporary file can
// be had.
class SpillText {
 public:
  std::string& text() { return text_; }
  bool empty() const { return text_.empty() && !spilled_; }
  // True when the temporary file failed and the text is lost.
  bool failed() const { return failed_; }
  // Moves the text to the file once it is large.
  void settle();
  void write_to(std::ostream& out);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  static constexpr size_t SPILL_BYTES = 1 << 20;

  std::string text_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool spilled_ = false;
  bool no_file_ = false;
  bool failed_ = false;
};

class SvgWriter : public PlotSink {
 public:
  explicit SvgWriter(SvgOptions options);

  void draw(Point from, Point to, const InkStyle& style) override;
  void travel(Point from, Point to) override;

  // Writes the whole document; the sheet needs the drawing's extent, so
  // nothing is written before the last command has been carried out.
  // False, writing nothing, when the drawing was lost in a failed
  // temporary file.
  bool finish(std::ostream& out);

 private:
  void open_path(const InkStyle& style);
  void close_path();

  // Path data is split into elements of at most this many points.
  static constexpr size_t MAX_PATH_POINTS = 2000;

  SvgOptions options_;
  SpillText body_;
  SpillText travel_;
  bool path_open_ = false;
  InkStyle style_;
  Point last_;
  size_t path_points_ = 0;
  size_t travel_points_ = 0;
  Bounds extent_;                 // of the points drawn, in steps
  double extent_half_width_ = 0;  // the widest pen's half width, in steps
};

}  // namespace dxygl
