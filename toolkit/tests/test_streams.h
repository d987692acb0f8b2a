// Helpers shared by the toolkit's tests and the programs' tests.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "model/plotter.h"

namespace dxygl::test {

// The lines, each ended by CR LF as the converter ends them.
std::string crlf_lines(std::initializer_list<std::string_view> lines);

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

class RecordingSink : public PlotSink {
 public:
  void draw(Point from, Point to, const InkStyle& style) override { motions.push_back({true, from, to, style}); }
  void travel(Point from, Point to) override { motions.push_back({false, from, to, {}}); }
  std::vector<Motion> motions;
};

// Parses and executes the lines on a plotter whose first pen is holder 1;
// fails the test on a line that does not parse.
void plot_lines(Plotter& plotter, std::initializer_list<std::string_view> lines);

}  // namespace dxygl::test
