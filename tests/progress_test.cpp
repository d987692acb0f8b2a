// The progress line: its text, when it is redrawn, and that it is erased
// before other messages.
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "program/options.h"
#include "program/progress.h"
#include "terminal_run.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Progress, Text) {
  struct Case {
    Progress::Reading reading;
    std::string text;
  };
  const Case cases[] = {
      {{0, 480000, seconds(0), std::nullopt, seconds(0)}, "kmf2pl: 0 of 480000 bytes sent (0%), 0:00:00 elapsed"},
      {{120000, 480000, seconds(10), seconds(30), seconds(1)},
       "kmf2pl: 120000 of 480000 bytes sent (25%), 0:00:10 elapsed, 0:00:30 left"},
      {{1, 3, seconds(3725), seconds(7450), seconds(0)},
       "kmf2pl: 1 of 3 bytes sent (33%), 1:02:05 elapsed, 2:04:10 left"},
      // The time left is rounded up, the time elapsed down.
      {{2, 3, milliseconds(7450999), milliseconds(1), seconds(0)},
       "kmf2pl: 2 of 3 bytes sent (66%), 2:04:10 elapsed, 0:00:01 left"},
      {{480000, 480000, seconds(61), seconds(0), seconds(0)},
       "kmf2pl: 480000 of 480000 bytes sent (100%), 0:01:01 elapsed, 0:00:00 left"},
      // An empty stream is all sent.
      {{0, 0, seconds(2), std::nullopt, seconds(2)}, "kmf2pl: 0 of 0 bytes sent (100%), 0:00:02 elapsed"},
      // Just short of the stall, and past it.
      {{5000, 480000, seconds(30), seconds(2860), milliseconds(9999)},
       "kmf2pl: 5000 of 480000 bytes sent (1%), 0:00:30 elapsed, 0:47:40 left"},
      {{5000, 480000, seconds(30), seconds(2860), milliseconds(12500)},
       "kmf2pl: waiting for the plotter: nothing taken for 12 s; 5000 of 480000 bytes sent (1%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Progress::format(c.reading), c.text);
  EXPECT_EQ(Progress::summary({1234567, 48213}, seconds(754)),
            "kmf2pl: sent 1234567 bytes (48213 command lines) in 0:12:34");
}

// What a Progress wrote to its stream while steps ran on it, with the
// clock starting at the epoch.
std::string drawn(const std::function<void(Progress&, Progress::Clock::time_point)>& steps, bool enabled = true,
                  int64_t total = 1000) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  const auto start = Progress::Clock::time_point{};
  {
    Progress progress(err, enabled, total, start);
    steps(progress, start);
  }
  std::fclose(err);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST(Progress, RedrawsInPlaceGivesWayToMessagesAndEndsWithASummary) {
  auto out = drawn([](Progress& p, Progress::Clock::time_point t0) {
    p.observe({0, 0}, t0);
    p.observe({100, 4}, t0 + seconds(1));
    p.message("12%a comment\n");
    p.observe({300, 12}, t0 + seconds(3));
    p.message("13%");  // a comment of five characters or fewer leaves its line open
    p.message("14%");
    p.observe({300, 12}, t0 + seconds(3));
    p.message("15%");
    p.finish({400, 16}, t0 + seconds(4));
    p.observe({500, 20}, t0 + seconds(5));  // after the end: nothing
    p.finish({500, 20}, t0 + seconds(5));
  });
  EXPECT_EQ(out,
            "\rkmf2pl: 0 of 1000 bytes sent (0%), 0:00:00 elapsed\033[K"
            "\rkmf2pl: 100 of 1000 bytes sent (10%), 0:00:01 elapsed\033[K"
            "\r\033[K12%a comment\n"
            "\rkmf2pl: 300 of 1000 bytes sent (30%), 0:00:03 elapsed, 0:00:07 left\033[K"
            "\r\033[K13%14%"
            "\n\rkmf2pl: 300 of 1000 bytes sent (30%), 0:00:03 elapsed, 0:00:07 left\033[K"
            "\r\033[K15%"
            "\nkmf2pl: sent 400 bytes (16 command lines) in 0:00:04\n");
}

TEST(Progress, NothingWhenDisabledOrWithoutATotal) {
  const auto steps = [](Progress& p, Progress::Clock::time_point t0) {
    p.observe({1, 1}, t0 + seconds(1));
    p.message("3%");
    p.finish({1, 1}, t0 + seconds(2));
  };
  // The message alone.
  EXPECT_EQ(drawn(steps, false), "3%");
  EXPECT_EQ(drawn(steps, true, -1), "3%");  // the stream could not be measured
}

TEST(Progress, SaysWhenThePlotterTakesNothing) {
  auto out = drawn([](Progress& p, Progress::Clock::time_point t0) {
    p.observe({100, 4}, t0 + seconds(1));
    p.observe({100, 4}, t0 + milliseconds(10900));
    p.observe({100, 4}, t0 + seconds(13));
    p.observe({150, 6}, t0 + seconds(14));
  });
  EXPECT_EQ(out,
            "\rkmf2pl: 100 of 1000 bytes sent (10%), 0:00:01 elapsed\033[K"
            "\rkmf2pl: 100 of 1000 bytes sent (10%), 0:00:10 elapsed\033[K"
            "\rkmf2pl: waiting for the plotter: nothing taken for 12 s; 100 of 1000 bytes sent (10%)\033[K"
            "\rkmf2pl: 150 of 1000 bytes sent (15%), 0:00:14 elapsed, 0:03:41 left\033[K");
}

TEST(Progress, ResumedCountsFromTheResumePoint) {
  auto out = drawn(
      [](Progress& p, Progress::Clock::time_point t0) {
        p.observe({0, 0}, t0);
        // Converting up to the resume point took a while and sent nothing.
        p.observe({0, 0}, t0 + seconds(11));
        p.skip(8000, 50);
        p.observe({0, 0}, t0 + seconds(12));
        p.observe({105, 5}, t0 + seconds(13));
        p.finish({2050, 90}, t0 + seconds(20));
      },
      true, 10000);
  EXPECT_EQ(out,
            "\rkmf2pl: 0 of 10000 bytes sent (0%), 0:00:00 elapsed\033[K"
            "\rkmf2pl: waiting for the plotter: nothing taken for 11 s; 0 of 10000 bytes sent (0%)\033[K"
            "\rkmf2pl: 0 of 2050 bytes sent (0%), 0:00:12 elapsed\033[K"
            "\rkmf2pl: 105 of 2050 bytes sent (5%), 0:00:13 elapsed\033[K"
            "\r\033[K"
            "kmf2pl: sent 2050 bytes (90 command lines) in 0:00:20\n");
}

TEST(Progress, CutToTheTerminalsWidth) {
  auto out = drawn([](Progress& p, Progress::Clock::time_point t0) {
    p.observe({100, 4}, t0 + seconds(1));
    p.set_columns(40);
    p.observe({100, 4}, t0 + seconds(20));
    p.set_columns(0);
    p.observe({100, 4}, t0 + seconds(21));
  });
  EXPECT_EQ(out,
            "\rkmf2pl: 100 of 1000 bytes sent (10%), 0:00:01 elapsed\033[K"
            "\rkmf2pl: waiting for the plotter: nothin\033[K"
            "\rkmf2pl: waiting for the plotter: nothing taken for 20 s; 100 of 1000 bytes sent (10%)\033[K");
}

// The stream a fixture's records give, as the bytes sent after each of its
// command lines.  The fixtures are small inputs of the benchmarks' fill and
// text profiles: bench's kmf_gen fill 0.01, and text 0.01.
std::vector<int64_t> line_ends(const std::string& fixture) {
  const std::string kmf = test::read_file(std::string(KMF2PL_SOURCE_DIR) + "/tests/data/" + fixture);
  // The records: all but the header line and the line after it.
  const size_t records = kmf.find('\n', kmf.find('\n') + 1) + 1;
  const std::string stream = test::plot(std::string_view(kmf).substr(records));
  std::vector<int64_t> ends;
  for (size_t at = stream.find("\r\n"); at != std::string::npos; at = stream.find("\r\n", at + 2)) {
    ends.push_back(static_cast<int64_t>(at + 2));
  }
  EXPECT_EQ(ends.back(), static_cast<int64_t>(stream.size()));
  return ends;
}

// A plotter on a 9600-baud line: 960 bytes a second, after a queue that
// takes its first queue bytes at once.  Read every REDRAW_INTERVAL as the
// ticker does, in whole lines; returns the worst error of the estimate of the
// time left, relative to the true time left, from a fifth of the plot on: of
// its time, what the plotter has had to draw.
double worst_estimate(const std::vector<int64_t>& ends, int64_t queue) {
  constexpr int64_t BYTES_PER_SECOND = 960;
  const int64_t total = ends.back();
  std::FILE* err = std::fopen("/dev/null", "w");
  const auto t0 = Progress::Clock::time_point{};
  Progress progress(err, true, total, t0);
  progress.observe({0, 0}, t0);
  // The moment the last byte is taken.
  const auto done = t0 + milliseconds((total - queue) * 1000 / BYTES_PER_SECOND);
  double worst = 0;
  for (auto now = t0 + ProgressTicker::REDRAW_INTERVAL; now < done; now += ProgressTicker::REDRAW_INTERVAL) {
    const int64_t ms = std::chrono::duration_cast<milliseconds>(now - t0).count();
    const int64_t reached = queue + ms * BYTES_PER_SECOND / 1000;
    const auto line = std::upper_bound(ends.begin(), ends.end(), reached);
    const int64_t sent = line == ends.begin() ? 0 : *(line - 1);
    progress.observe({sent, line - ends.begin()}, now);
    if ((now - t0) * 5 < done - t0) continue;
    const auto left = progress.time_left();
    if (!left) {
      worst = 1;  // no estimate at all
      break;
    }
    const double truth = std::chrono::duration<double>(done - now).count();
    worst = std::max(worst, std::abs(std::chrono::duration<double>(*left).count() - truth) / truth);
  }
  std::fclose(err);
  return worst;
}

TEST(Progress, EstimatesTheTimeLeftOfASteadyPlotter) {
  for (const char* fixture : {"fill.kmf", "text.kmf"}) {
    const auto ends = line_ends(fixture);
    for (int64_t queue : {0, 4096, 65536}) {
      const double worst = worst_estimate(ends, queue);
      std::printf("%s, %lld bytes, queue %lld: worst error %.3f %%\n", fixture, static_cast<long long>(ends.back()),
                  static_cast<long long>(queue), worst * 100);
      EXPECT_LE(worst, 0.15) << fixture << " queue " << queue;
    }
  }
}

TEST(Progress, MeasuresTheStreamAFullRunSends) {
  test::TempDir dir;
  for (const char* fixture : {"fill.kmf", "text.kmf"}) {
    const std::string in = std::string(KMF2PL_SOURCE_DIR) + "/tests/data/" + fixture;
    Settings settings;
    for (const char* option : {"-W0.3", "-W1"}) {
      apply_option(settings, option);
      const auto r = test::run({in, dir.file("out.plt"), option});
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(measure_stream(in.c_str(), settings, nullptr),
                static_cast<int64_t>(test::read_file(dir.file("out.plt")).size()))
          << fixture << " " << option;
    }
  }
  // No second line, or nothing after it: no stream.
  EXPECT_EQ(measure_stream(dir.write("a.kmf", " Kestro KMF file\n").c_str(), Settings{}, nullptr), 0);
  EXPECT_EQ(measure_stream(dir.file("missing").c_str(), Settings{}, nullptr), -1);
  EXPECT_EQ(measure_stream(dir.path().c_str(), Settings{}, nullptr), -1);
  // A stop request ends the measure, without a figure.
  const volatile std::sig_atomic_t stop = 1;
  EXPECT_EQ(measure_stream((std::string(KMF2PL_SOURCE_DIR) + "/tests/data/fill.kmf").c_str(), Settings{}, &stop), -1);
}

TEST(Progress, NeverForAFileOrWhenNotAllowed) {
  test::TempDir dir;
  std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + "%,-1,note,\nI,0,\n");
  // The in-process run's standard error is no terminal: the messages are
  // exactly those of a run without progress.
  auto r = test::run({in, dir.file("out.plt")});
  EXPECT_EQ(r.err, std::string(test::BANNER) + "3%note,\n");
}

std::string moves_and_comment(int moves = 300) {
  std::string body(test::KMF_HEAD);
  for (int i = 0; i < moves; ++i) body += "M,2,100,100,\n";
  return body + "%,-1,half way,\n";
}

// The terminal turns every line feed into CR LF.
constexpr std::string_view TERMINAL_BANNER = "Kestro Plotter(Roland DXY-GL) Driver ver.2.\r\n";

// Whether text ends with the summary of a run that sent these bytes and
// lines, whatever time it took.
bool ends_with_summary(const std::string& text, int64_t bytes, int64_t lines) {
  static const std::regex time(R"(\d+:\d\d:\d\d\r\n)");
  const std::string summary = test::cat("kmf2pl: sent ", bytes, " bytes (", lines, " command lines) in ");
  const size_t at = text.rfind(summary);
  return at != std::string::npos && std::regex_match(text.substr(at + summary.size()), time);
}

TEST(Progress, OnATerminalWhilePlottingToADevice) {
  test::TempDir dir;
  test::TerminalRun run({dir.write("in.kmf", moves_and_comment()), test::TerminalRun::PLOTTER});
  EXPECT_EQ(run.finish(), 0);
  const std::string& err = run.err();
  // Drawn first before anything is sent.
  const std::string first = test::cat(TERMINAL_BANNER, "\rkmf2pl: 0 of 3300 bytes sent (0%), 0:00:00 elapsed\033[K");
  EXPECT_EQ(err.substr(0, first.size()), first);
  // Erased before the comment echo; the summary at the end.
  EXPECT_NE(err.find("\r\033[K303%half way,\r\n"), std::string::npos);
  EXPECT_TRUE(ends_with_summary(err, 3300, 300)) << err;
  EXPECT_EQ(run.plotted().size(), 3300u);
}

TEST(Progress, RedrawnWhileTheDeviceBlocksAndStillStoppable) {
  test::TempDir dir;
  // Far more than the plotter terminal's buffer holds.
  test::TerminalRun run({dir.write("in.kmf", moves_and_comment(100000)), test::TerminalRun::PLOTTER});
  // The plotter takes nothing: the program blocks in a write, and the line
  // is drawn again and again with the same count.
  static const std::regex line("\rkmf2pl: (\\d+) of 1100000 bytes sent \\(\\d+%\\), [^\r]*\033\\[K");
  const auto drawn_twice_alike = [](const std::string& err) {
    std::vector<std::string> counts;
    for (std::sregex_iterator i(err.begin(), err.end(), line), end; i != end; ++i) counts.push_back((*i)[1]);
    return counts.size() >= 3 && counts[counts.size() - 1] == counts[counts.size() - 2] &&
           counts.back() != "0";
  };
  ASSERT_TRUE(run.read_until(drawn_twice_alike, false)) << run.err();
  // A stop request still ends the blocked write's line and the run.
  run.signal(SIGINT);
  EXPECT_EQ(run.finish(), 1);
  // Whole lines, and the pen raised where it stands, which is no line of
  // the stream.
  const std::string& plotted = run.plotted();
  const std::string lift = "R0,0\r\n";
  ASSERT_TRUE(plotted.ends_with(lift)) << plotted.substr(plotted.size() - std::min<size_t>(plotted.size(), 20));
  const size_t drawn = plotted.size() - lift.size();
  EXPECT_EQ(drawn % 11, 0u);
  EXPECT_LT(drawn, 1100000u);
  // The summary of the whole lines sent, the message, and where it stopped.
  const std::string interrupted = "KMF2LP : Interrupted.\r\n";
  const std::string& err = run.err();
  const size_t at = err.rfind(interrupted);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_TRUE(err.substr(at + interrupted.size()).starts_with(test::cat("kmf2pl: ", drawn / 11, " command lines sent, up to line ")))
      << err;
  EXPECT_TRUE(ends_with_summary(err.substr(0, at), drawn, drawn / 11)) << err;
}

TEST(Progress, NotWhenQuiet) {
  test::TempDir dir;
  test::TerminalRun run({"--quiet", dir.write("in.kmf", moves_and_comment()), test::TerminalRun::PLOTTER});
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.plotted().size(), 300u * std::string("M40,11760\r\n").size());
}

TEST(Progress, NotForPipedInputWhichACountWouldDrain) {
  test::TerminalRun run({"/dev/stdin", test::TerminalRun::PLOTTER}, moves_and_comment());
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.err(), test::cat(TERMINAL_BANNER, "303%half way,\r\n"));
  EXPECT_EQ(run.plotted().size(), 300u * std::string("M40,11760\r\n").size());
}

}  // namespace
}  // namespace kmf2pl
