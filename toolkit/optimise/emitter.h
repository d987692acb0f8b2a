// Writes items back as DXY-GL lines.  It knows what the plotter holds and
// sends only what changes it: a pen, line type or text attribute line when
// the item needs another value, a move only where the next item starts (a
// move that a later one overtakes is never written; "R" where it is shorter
// than "M"), and a stroke that starts where a solid pen-down path ends goes
// on drawing without a move.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model.h"

namespace dxygl::optimise {

// Where the lines go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

class Emitter {
 public:
  struct Options {
    bool relative_moves = true;  // "R dx,dy" where it is shorter than "M x,y"
  };

  Emitter(const StateTables& tables, ByteSink& sink, Options options);

  // A stroke or a mark; reversed: a stroke drawn from its end.
  void draw(const Batch& batch, const Item& item, bool reversed);
  // A barrier, a barrier's exit, a plot start or a park, as it stands.
  void keep(const Batch& batch, const Item& item);
  // Ends the last line and hands everything written to the sink.
  void finish();

  // Where the pen stands (to the nearest step, where the emitter cannot
  // know it exactly).
  StepPoint position() const { return pos_; }

 private:
  void close_line();
  void send(std::string_view lines);
  void select(const AttributeSet& wanted, bool prints);
  // A number or text attribute line, when wanted is not what is held.
  void set_number(char letter, int32_t wanted, int32_t& known);
  void set_text(std::string_view command, const DecimalTable& table, uint32_t wanted, uint32_t& known);
  void move_to(StepPoint p);
  void draw_points(const StepPoint* points, size_t count, bool reversed);
  void hand_over_if_large();

  const StateTables& tables_;
  ByteSink& sink_;
  Options options_;
  std::string out_;
  AttributeSet known_;  // what the plotter holds
  StepPoint pos_;
  bool pos_known_ = false;  // where the pen stands before the first move is not known
  bool pen_down_ = false;
  bool path_solid_ = false;  // the pen-down path in progress is of line type 0
  size_t open_points_ = 0;   // points on the D line not yet ended
};

}  // namespace dxygl::optimise
