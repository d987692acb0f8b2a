// Helpers shared by the toolkit's tests and the programs' tests.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "model/motions.h"
#include "model/plotter.h"

namespace dxygl::test {

// The lines, each ended by CR LF as the converter ends them.
std::string crlf_lines(std::initializer_list<std::string_view> lines);
std::string crlf_lines(const std::vector<std::string_view>& lines);

// Hands out its text a few bytes per read, so that every line end and every
// "P" falls across the reader's refills at some point.
class TrickleBuffer : public std::streambuf {
 public:
  TrickleBuffer(std::string text, size_t bytes_per_read);

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  int_type underflow() override;

 private:
  std::string text_;
  size_t pos_ = 0;
  size_t bytes_per_read_;
};

// Every pen motion as the plotter reports it.
struct Motion {
  bool down;
  Point from;
  Point to;
  InkStyle style;
};

// The pen motions and how each character was drawn.
class RecordingSink : public MotionSink<RecordingSink> {
 public:
  void draw(Point from, Point to, const InkStyle& style) { motions.push_back({true, from, to, style}); }
  void travel(Point from, Point to) { motions.push_back({false, from, to, {}}); }
  void character(const Character& c) override {
    shapes.push_back(c.shape);
    MotionSink::character(c);
  }
  std::vector<Motion> motions;
  std::vector<CharacterShape> shapes;
};

// Parses and executes the lines on a plotter whose first pen is holder 1;
// fails the test on a line that does not parse.
void plot_lines(Plotter& plotter, std::initializer_list<std::string_view> lines);

}  // namespace dxygl::test
