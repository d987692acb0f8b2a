// Reads DXY-GL command lines into the model, following the pen as the
// plotter would.  Lines it does not know become barriers.  What cannot be cut
// into independent items is bound together: lines that start from a point
// between steps join the mark that left the pen there (a barrier when
// attribute lines come between).
//
// A stop-gap until the toolkit's reader and plotter model feed the optimiser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line.h"
#include "model.h"

namespace dxygl::optimise {

class StreamParser {
 public:
  explicit StreamParser(StateTables& tables);

  // One line without its CR LF; terminated is false for a last line that
  // lacks it (kept as it is).
  void line(std::string_view text, bool terminated, Batch& batch);
  // The plot ends (a "^IN" follows, or the stream ends): where the stream
  // last moved the pen to is kept.
  void end_plot(Batch& batch);

  // Nothing that follows can depend on what the batch holds (no later line
  // can join an item of it).  The batch may then be drawn and cleared.
  bool at_cut() const { return anchor_ < 0; }
  // The same before a "^IN", which ends a path that is being drawn.
  bool at_cut_before_plot_start() const { return anchor_ < 0 || pen_exact_; }
  // The line just read, and whether it took another pen.
  const CommandLine& last_command() const { return command_; }
  bool last_changed_pen() const { return changed_pen_; }

 private:
  enum class Park : uint8_t { none, move, home };

  void set_pen(PenPoint p);
  uint32_t state_id() { return tables_.attributes.id(state_); }
  // A new item of the line, with the attributes as they stand.
  Item& push_lines(Batch& batch, ItemKind kind, uint8_t flags, StepPoint start, std::string_view text,
                   bool terminated);
  bool set_attribute();
  void start_plot(Batch& batch, std::string_view text);
  void lift_at_known_point();

  void move(const CommandLine& c, bool relative, Batch& batch, std::string_view text, bool terminated);
  void draw(Batch& batch, std::string_view text, bool terminated);
  void new_stroke(Batch& batch);
  void new_circle(Batch& batch, std::string_view text, bool terminated);
  void new_print(Batch& batch, std::string_view text, bool terminated);
  void new_barrier(Batch& batch, std::string_view text, bool terminated);
  void bound_line(Batch& batch, std::string_view text, bool terminated);
  void absorb_into_barrier(Batch& batch);
  void follow_motion();
  void settle_bound(Batch& batch);
  void anchor_if_off_grid(Batch& batch);

  StateTables& tables_;
  CommandLine command_;
  AttributeSet state_;
  // Where the pen stands before the first move, the stream cannot know.
  PenPoint pen_;
  bool pen_exact_ = false;  // pen_ is a whole step, and known
  bool pen_down_ = false;
  bool changed_pen_ = false;
  Park park_ = Park::none;
  // The item that later lines may depend on (the mark that left the pen
  // between steps, the path the pen is drawing), and the lines read since.
  int64_t anchor_ = -1;
  std::string since_anchor_;
};

}  // namespace dxygl::optimise
