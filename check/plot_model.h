// What the plotter would do with a stream, as the DXY-GL toolkit models it:
// the drawing's extent, the sheets it fits, its pen changes and an estimate
// of the plotting time.  The one place where kmf2pl's check meets the
// toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kmf2pl::check {

struct PlotFigures {
  bool drawn = false;  // any pen-down motion at all; the extent is empty without
  // The extent of the pen-down motion, in mm from the plotter's origin.
  double min_x_mm = 0;
  double min_y_mm = 0;
  double max_x_mm = 0;
  double max_y_mm = 0;
  // The sheets the drawing lies on, origin at the lower left corner, in the
  // order A4 portrait, A4 landscape, A3 portrait, A3 landscape.
  std::vector<std::string> sheets;
  int64_t pen_changes = 0;
  double seconds = 0;
  // What the estimate is made of, in plotter steps: the pen-down and the
  // raised travel, and how often the pen went down.
  double down_steps = 0;
  double up_steps = 0;
  int64_t strokes = 0;
  int64_t commands = 0;
  // Stream lines that the model does not take as commands.
  int64_t unread_lines = 0;
};

class StreamModel {
 public:
  // first_holder: the pen in the carriage before the first pen line, the
  // holder of white as the conversion takes it after "^IN" (0 when that is
  // no holder 1 to 8).
  explicit StreamModel(int first_holder);
  ~StreamModel();
  StreamModel(const StreamModel&) = delete;
  StreamModel& operator=(const StreamModel&) = delete;

  // The next bytes of the stream, in any pieces.
  void feed(std::string_view bytes);
  // The figures of everything fed so far.
  PlotFigures figures() const;

 private:
  struct Model;
  std::unique_ptr<Model> model_;
};

}  // namespace kmf2pl::check
