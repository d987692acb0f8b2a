// The progress line: its text, when it is redrawn, and that it is erased
// before other messages.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/progress.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Progress, Text) {
  EXPECT_EQ(Progress::format(0, 480, seconds(0)), "kmf2pl: 0 of 480 records (0%), 0:00:00 elapsed");
  EXPECT_EQ(Progress::format(120, 480, seconds(10)),
            "kmf2pl: 120 of 480 records (25%), 0:00:10 elapsed, 0:00:30 left");
  EXPECT_EQ(Progress::format(1, 3, seconds(3725)),
            "kmf2pl: 1 of 3 records (33%), 1:02:05 elapsed, 2:04:10 left");
  EXPECT_EQ(Progress::format(480, 480, seconds(61)),
            "kmf2pl: 480 of 480 records (100%), 0:01:01 elapsed, 0:00:00 left");
}

std::string drawn(const std::function<void(Progress&, Progress::Clock::time_point)>& steps, bool enabled) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  const auto start = Progress::Clock::time_point{};
  {
    Progress progress(err, enabled, 10, start);
    steps(progress, start);
  }
  std::fclose(err);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST(Progress, RedrawsInPlaceAtMostFiveTimesASecond) {
  auto out = drawn(
      [](Progress& p, Progress::Clock::time_point t0) {
        p.update(1, t0 + milliseconds(10));
        p.update(2, t0 + milliseconds(100));  // too soon: not drawn
        p.update(5, t0 + milliseconds(1010));
        p.clear();
        p.clear();  // nothing left to erase
      },
      true);
  EXPECT_EQ(out,
            "\rkmf2pl: 1 of 10 records (10%), 0:00:00 elapsed, 0:00:00 left\033[K"
            "\rkmf2pl: 5 of 10 records (50%), 0:00:01 elapsed, 0:00:01 left\033[K"
            "\r\033[K");
}

TEST(Progress, NothingWhenDisabled) {
  auto out = drawn(
      [](Progress& p, Progress::Clock::time_point t0) {
        p.update(1, t0 + seconds(1));
        p.clear();
      },
      false);
  EXPECT_EQ(out, "");
}

TEST(Progress, CountsTheRecordsAfterTheHeader) {
  test::TempDir dir;
  EXPECT_EQ(count_records(dir.write("a.kmf", " Kestro KMF file\nx\nI,0,\nE\n").c_str()), 2);
  EXPECT_EQ(count_records(dir.write("b.kmf", " Kestro KMF file\n").c_str()), 0);
  EXPECT_EQ(count_records(dir.write("c.kmf", " Kestro KMF file\nx\n" + std::string(300, 'a')).c_str()), 2);
  EXPECT_EQ(count_records(dir.write("d.kmf", " Kestro KMF file\nx\nI\n\x1aM\nM\n").c_str()), 1);
  EXPECT_EQ(count_records(dir.file("missing").c_str()), -1);
}

TEST(Progress, NeverForAFileOrWhenNotAllowed) {
  test::TempDir dir;
  std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + "%,-1,note,\nI,0,\n");
  // The in-process run's standard error is no terminal: the messages are
  // exactly those of a run without progress.
  auto r = test::run({in, dir.file("out.plt")});
  EXPECT_EQ(r.err, std::string(test::BANNER) + "3%note,\n");
}

struct TerminalPlot {
  int status = -1;
  std::string err;      // what the terminal on standard error showed
  std::string plotted;  // what the device received
};

// Runs the program with its standard error on a terminal and its output on
// a serial device; input is the path, or, when it is "-", piped is fed to
// standard input through a pipe.
TerminalPlot plot_on_terminal(const std::string& input, const std::string& piped = {}) {
  test::PseudoTerminal plotter;
  test::PseudoTerminal terminal;
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) std::abort();
  const std::string in = input == "-" ? "/dev/stdin" : input;
  test::Child child = test::spawn_program({in, plotter.device()}, {.input = feed[0], .err_terminal = &terminal, .holds = {&plotter}});
  ::close(feed[0]);
  if (!piped.empty() && ::write(feed[1], piped.data(), piped.size()) != static_cast<ssize_t>(piped.size())) std::abort();
  ::close(feed[1]);
  TerminalPlot result;
  test::read_until_end({{plotter.master(), &result.plotted}, {terminal.master(), &result.err}});
  result.status = test::wait_for_exit(child.pid);
  return result;
}

std::string moves_and_comment() {
  std::string body(test::KMF_HEAD);
  for (int i = 0; i < 300; ++i) body += "M,2,100,100,\n";
  return body + "%,-1,half way,\n";
}

TEST(Progress, OnATerminalWhilePlottingToADevice) {
  test::TempDir dir;
  auto r = plot_on_terminal(dir.write("in.kmf", moves_and_comment()));
  EXPECT_EQ(r.status, 0);
  // The terminal turns the banner's line feed into CR LF.
  const std::string first = "Kestro Plotter(Roland DXY-GL) Driver ver.2.\r\n\rkmf2pl: 1 of 301 records (0%), 0:00:0";
  EXPECT_EQ(r.err.substr(0, first.size()), first);
  // Erased before the comment echo, and at the end.
  EXPECT_NE(r.err.find("\r\033[K303%half way,\r\n"), std::string::npos);
  EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K");
}

TEST(Progress, NotForPipedInputWhichACountWouldDrain) {
  auto r = plot_on_terminal("-", moves_and_comment());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Kestro Plotter(Roland DXY-GL) Driver ver.2.\r\n303%half way,\r\n");
  EXPECT_EQ(r.plotted.size(), 300u * std::string("M40,11760\r\n").size());
}

}  // namespace
}  // namespace kmf2pl
