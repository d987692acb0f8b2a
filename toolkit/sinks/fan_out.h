// Several sinks fed on one pass over the stream.
#pragma once

#include <vector>

#include "model/events.h"

namespace dxygl {

// Hands every event to each of its sinks, in the order they were added.
class FanOut : public Sink {
 public:
  void add(Sink& sink) { sinks_.push_back(&sink); }

  // The sink to feed: the one sink itself when only one was added, so that
  // its events cost no second call; else the fan-out.
  Sink& feed() { return sinks_.size() == 1 ? *sinks_[0] : *this; }

  void command(const Command& command, int64_t line_number) override {
    for (Sink* s : sinks_) s->command(command, line_number);
  }
  void initialise(const PlotterState& state) override {
    for (Sink* s : sinks_) s->initialise(state);
  }
  void select_pen(int previous, int holder) override {
    for (Sink* s : sinks_) s->select_pen(previous, holder);
  }
  void move(Point from, Point to) override {
    for (Sink* s : sinks_) s->move(from, to);
  }
  void stroke(const Stroke& stroke) override {
    for (Sink* s : sinks_) s->stroke(stroke);
  }
  void arc(const Arc& arc) override {
    for (Sink* s : sinks_) s->arc(arc);
  }
  void character(const Character& c) override {
    for (Sink* s : sinks_) s->character(c);
  }
  void end() override {
    for (Sink* s : sinks_) s->end();
  }

 private:
  std::vector<Sink*> sinks_;
};

}  // namespace dxygl
