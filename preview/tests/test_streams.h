// Helpers shared by the dxyview tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "plotter.h"

namespace dxyview::test {

// A folder of its own (from mkdtemp) that removes itself, also when a test
// fails.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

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

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs dxyview with the arguments after the program name and input on its
// standard input.
RunResult run(std::vector<std::string> args, const std::string& input = "");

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

// The path data ("d" attributes) of an SVG document, in document order.
std::vector<std::string> path_data(const std::string& svg);

// The value of attribute name in the first element named element.
std::string attribute(const std::string& svg, std::string_view element, std::string_view name);

}  // namespace dxyview::test
