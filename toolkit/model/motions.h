// Every event as the straight motions of the pen, in the order the plotter
// makes them: for sinks that draw or measure lines and need not know what
// a circle or a character is.
#pragma once

#include "model/events.h"

namespace dxygl {

// Derived defines what it needs of
//   void travel(Point from, Point to);                        the pen raised
//   void lower();                                             the pen goes down
//   void draw(Point from, Point to, const InkStyle& style);   the pen down
//   bool outline(const Character&);                           a character of the outline font
// A dot is a draw from a point to itself.  outline() returns true when it
// has drawn the glyph itself: the character's strokes (the box that stands
// in for the plotter's own) then give only their pen-up travel, no ink.
// The calls are resolved at compile time (Derived is known), so the
// per-segment work costs no virtual call.
template <class Derived>
class MotionSink : public Sink {
 public:
  void move(Point from, Point to) override { self().travel(from, to); }

  void stroke(const Stroke& s) override {
    if (s.lowers) self().lower();
    self().draw_run(s.from, s.size(), [&](size_t i) { return s.point(i); }, s.style);
  }

  void arc(const Arc& a) override {
    self().travel(a.from, a.chords[0]);
    self().lower();
    self().draw_run(a.chords[0], a.chords.size() - 1, [&](size_t i) { return a.chords[i + 1]; }, a.style);
  }

  void character(const Character& c) override {
    const bool drawn = c.outline != nullptr && self().outline(c);
    Point at = c.from;
    for (size_t k = 0; k < c.stroke_count(); ++k) {
      const std::span<const Point> points = c.stroke(k);
      self().travel(at, points[0]);
      if (drawn) {
        at = points.back();
        continue;
      }
      self().lower();
      // A stroke of one point is a dot: a draw from the point to itself.
      if (points.size() == 1) {
        self().draw_run(points[0], 1, [&](size_t) { return points[0]; }, c.style);
      } else {
        self().draw_run(points[0], points.size() - 1, [&](size_t i) { return points[i + 1]; }, c.style);
      }
      at = points.back();
    }
  }

  // The motions a derived sink leaves out.
  void travel(Point, Point) {}
  void lower() {}
  void draw(Point, Point, const InkStyle&) {}
  // The pen down from `from` through n points, point(0) first: a draw for
  // each segment in turn, unless the derived sink takes the run whole.
  template <class PointAt>
  void draw_run(Point from, size_t n, const PointAt& point, const InkStyle& style) {
    for (size_t i = 0; i < n; ++i) {
      const Point to = point(i);
      self().draw(from, to, style);
      from = to;
    }
  }
  bool outline(const Character&) { return false; }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace dxygl
