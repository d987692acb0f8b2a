// Plots on a simulated plotter with a small input buffer: in the query mode
// they arrive whole, in order and without overflow; without a handshake the
// same plotter overflows; a DC3 holds the program in the xon mode; the line
// settings of each mode hold for the run and are restored after it; and a
// plotter that stops answering, or a stop request during a wait for it,
// ends the run with the count of what was sent and the command to go on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plotter_sim.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::PlotterReport;
using test::PlotterTraits;
using test::ProgramRun;
using test::SimulatedPlotter;
using test::StoppedRun;
using test::stop_at_first_question;
using test::TempDir;

constexpr std::string_view INTERRUPTED = "KMF2LP : Interrupted.\n";
constexpr std::string_view CUT_OFF =
    "kmf2pl: the last command line was cut off: reset the plotter before the next plot.\n";
constexpr std::string_view LIFT = "R0,0\r\n";

// A KMF file of the benchmarks' generator: profile fill or text, size in
// units of 10^6 bytes.
std::string generated(const TempDir& dir, const std::string& profile, const std::string& size) {
  const std::string path = dir.file(profile + ".kmf");
  const std::string command = test::cat("'", KMF_GEN_BINARY, "' ", profile, " ", size, " '", path, "' 5 >/dev/null");
  EXPECT_EQ(std::system(command.c_str()), 0);
  return path;
}

// The stream the same run writes to a file.
std::string stream_to_file(const TempDir& dir, const std::string& in, const std::vector<std::string>& options = {}) {
  const std::string out = dir.file("stream.plt");
  std::vector<std::string> args{in, out};
  args.insert(args.end(), options.begin(), options.end());
  EXPECT_EQ(test::run(args).status, 0);
  return test::read_file(out);
}

struct PlotRun {
  int status = -1;
  std::string err;
  std::string device;
  PlotterReport plotter;
  bool restored = false;  // the line's settings after the run are those before
};

// The program plotting in to the simulated plotter, with these options
// after the input and the device.
PlotRun plot_on(const PlotterTraits& traits, const std::string& in, const std::vector<std::string>& options,
                const termios& line = SimulatedPlotter::plain_line()) {
  SimulatedPlotter plotter(traits, line);
  const termios before = plotter.settings();
  std::vector<std::string> args{in, plotter.device()};
  args.insert(args.end(), options.begin(), options.end());
  ProgramRun program(args);
  PlotRun r;
  r.status = program.wait();
  r.err = program.err();
  r.device = plotter.device();
  r.plotter = plotter.finish();
  r.restored = test::same_line(plotter.settings(), before);
  return r;
}

// "kmf2pl: N command lines sent[, up to line L of IN]; to go on: COMMAND
// --resume=N", COMMAND the program, the input and device, and options.
std::string stop_line(int64_t lines, const std::string& in, const std::string& device,
                      const std::vector<std::string>& options) {
  std::string where;
  if (lines > 0) {
    where = test::cat(", up to line ", test::input_line_of_stream_line(test::records_of(test::read_file(in)), lines),
                      " of ", in);
  }
  std::string command = test::cat(KMF2PL_PROGRAM_NAME, " ", in, " ", device);
  for (const std::string& option : options) command += " " + option;
  return test::cat("kmf2pl: ", lines, lines == 1 ? " command line sent" : " command lines sent", where,
                   "; to go on: ", command, " --resume=", lines, "\n");
}

TEST(QueryHandshake, PlotsArriveWholeInOrderAndWithoutOverflowForBuffersOf256BytesTo16KiB) {
  TempDir dir;
  struct Case {
    std::string profile;
    std::string size;
    size_t buffer;
    size_t block;
    std::string before_answer;
  };
  const Case cases[] = {
      {"fill", "0.003", 256, 1024, ""},
      {"fill", "0.003", 1024, 1024, ""},
      {"fill", "0.003", 4096, 4096, ""},
      {"fill", "0.003", 16384, 16384, ""},
      {"text", "0.006", 256, 1024, ""},
      {"text", "0.006", 1024, 100, ""},
      {"text", "0.006", 4096, 4096, ""},
      {"text", "0.006", 16384, 16384, ""},
      // Flow control, noise and an echoed line before every answer.
      {"fill", "0.003", 512, 1024, "\x11\x13\xff" "M100,200\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::cat(c.profile, " with a buffer of ", c.buffer));
    const std::string in = generated(dir, c.profile, c.size);
    const std::string stream = stream_to_file(dir, in);
    ASSERT_GE(stream.size(), 50000u);
    ASSERT_LE(stream.size(), 200000u);
    PlotterTraits traits;
    traits.buffer = c.buffer;
    traits.before_answer = c.before_answer;
    const PlotRun r = plot_on(traits, in, {"--handshake=query", "--handshake-timeout=60", test::cat("--block=", c.block)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, BANNER);
    EXPECT_EQ(r.plotter.fault, "");
    EXPECT_TRUE(r.plotter.received == stream) << r.plotter.received.size() << " of " << stream.size() << " bytes";
    EXPECT_EQ(r.plotter.overflow, 0);
    EXPECT_GE(r.plotter.questions, static_cast<int64_t>(stream.size() / std::min(c.buffer, c.block)));
    // Read raw while it ran (no echo of the answers into the stream),
    // and the line as it was afterwards.
    EXPECT_EQ(r.plotter.first.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_TRUE(r.restored);
  }
}

TEST(QueryHandshake, WithoutAnyHandshakeTheSamePlotterOverflows) {
  TempDir dir;
  const std::string in = generated(dir, "fill", "0.003");
  const std::string stream = stream_to_file(dir, in);
  PlotterTraits traits;
  traits.buffer = 1024;
  // Room for all of it only if the program took over a minute and a half.
  traits.drain_rate = 1000;
  const PlotRun r = plot_on(traits, in, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);
  EXPECT_TRUE(r.plotter.received == stream);
  EXPECT_GT(r.plotter.overflow, 0);
  EXPECT_EQ(r.plotter.questions, 0);
  EXPECT_TRUE(r.restored);
}

TEST(XonHandshake, ADc3HoldsBackEveryLineNotYetWrittenUntilTheDc1) {
  TempDir dir;
  const std::string in = generated(dir, "text", "0.006");
  const std::string stream = stream_to_file(dir, in);
  PlotterTraits traits;
  traits.buffer = 8192;
  // Filled to the mark unless the program took ten seconds for the plot.
  traits.drain_rate = 10000;
  traits.xoff_at = 4096;
  traits.xon_at = 1024;
  traits.max_holds = 2;
  traits.hold_ms = 300;
  termios line = SimulatedPlotter::plain_line();
  line.c_iflag &= ~static_cast<tcflag_t>(IXON);
  line.c_iflag |= IXANY;
  const PlotRun r = plot_on(traits, in, {"--handshake=xon"}, line);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);
  EXPECT_EQ(r.plotter.fault, "");
  EXPECT_EQ(r.plotter.holds, 2);
  // Held with the plot unfinished, the program still there, and nothing
  // came while held.
  EXPECT_GT(r.plotter.received_at_hold, 0);
  EXPECT_LT(r.plotter.received_at_hold, static_cast<int64_t>(stream.size()));
  EXPECT_FALSE(r.plotter.gone_while_held);
  EXPECT_EQ(r.plotter.held_bytes, 0);
  EXPECT_TRUE(r.plotter.received == stream);
  // Flow control was switched on for the run (DC1 alone resumes) and off
  // after it.
  EXPECT_TRUE(r.plotter.first.c_iflag & IXON);
  EXPECT_FALSE(r.plotter.first.c_iflag & IXANY);
  EXPECT_TRUE(r.plotter.held.c_iflag & IXON);
  EXPECT_TRUE(r.plotter.flow_control_on);
  EXPECT_TRUE(r.plotter.flow_control_off);
  EXPECT_TRUE(r.restored);
}

// Whether this system's pseudo-terminals keep CRTSCTS once set.
bool terminals_keep_rts_cts() {
  SimulatedPlotter plotter(PlotterTraits{});
  const int fd = ::open(plotter.device().c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return false;
  termios t{};
  ::tcgetattr(fd, &t);
  t.c_cflag |= CRTSCTS;
  const bool kept = ::tcsetattr(fd, TCSANOW, &t) == 0 && ::tcgetattr(fd, &t) == 0 && (t.c_cflag & CRTSCTS) != 0;
  ::close(fd);
  return kept;
}

TEST(HardwareHandshake, RtsCtsIsOnForTheRunAndOffAfterIt) {
  if (!terminals_keep_rts_cts()) GTEST_SKIP() << "this system's pseudo-terminals do not keep CRTSCTS";
  TempDir dir;
  const std::string in = generated(dir, "fill", "0.003");
  const std::string stream = stream_to_file(dir, in);
  const PlotRun r = plot_on(PlotterTraits{}, in, {"--handshake=hardware"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);
  EXPECT_TRUE(r.plotter.received == stream);
  EXPECT_TRUE(r.plotter.first.c_cflag & CRTSCTS);
  EXPECT_EQ(r.plotter.first.c_oflag & OPOST, 0u);
  EXPECT_TRUE(r.restored);
  // Without a handshake the line is as stty left it but for the output
  // post-processing, as ever.
  const PlotRun plain = plot_on(PlotterTraits{}, in, {});
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(plain.plotter.first.c_cflag & CRTSCTS);
  EXPECT_EQ(plain.plotter.first.c_lflag, SimulatedPlotter::plain_line().c_lflag);
  EXPECT_TRUE(plain.restored);
}

TEST(QueryHandshake, APlotterThatStopsAnsweringEndsTheRunWithTheCountAndTheCommandToGoOn) {
  TempDir dir;
  const std::string in = generated(dir, "text", "0.006");
  const std::string stream = stream_to_file(dir, in);
  const std::vector<size_t> starts = test::line_starts(stream);
  // A plotter that falls silent or names no room is waited for: it does so
  // from the start, so that the short wait decides nothing about the
  // answers before.  One that answers wrongly does so part way.
  struct Case {
    bool answers;
    std::string answer;
    int64_t answer_from;
    std::string timeout;
    std::string fault;  // after "the plotter on DEVICE "
  };
  const Case cases[] = {
      {false, "", 1, "0.3", "did not answer ESC . B within 0.3 s"},
      {true, "0", 1, "0.3", "has named no free buffer space for 0.3 s"},
      {true, "12A", 40, "60", "answered \"12A\" to ESC . B, not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PlotterTraits traits;
    // A small room, so that blocks often end in a line.
    traits.buffer = 37;
    traits.answers = c.answers;
    traits.answer = c.answer;
    traits.answer_from = c.answer_from;
    const std::vector<std::string> options{"--handshake=query", "--handshake-timeout=" + c.timeout};
    const PlotRun r = plot_on(traits, in, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.plotter.overflow, 0);
    // The whole lines that arrived are counted; one begun is cut off.
    const std::string& got = r.plotter.received;
    const int64_t lines = test::count_lines(got);
    ASSERT_TRUE(stream.substr(0, got.size()) == got);
    const bool cut_off = got.size() != starts[lines];
    EXPECT_EQ(r.err, test::cat(BANNER, "kmf2pl: --handshake=query: the plotter on ", r.device, " ", c.fault, "\n",
                               cut_off ? CUT_OFF : "", stop_line(lines, in, r.device, options)));
    EXPECT_TRUE(r.restored);

    // Going on from there on a plotter that answers: the rest of the
    // stream follows the preamble.
    const PlotRun rest =
        plot_on(PlotterTraits{}, in, {"--handshake=query", "--handshake-timeout=60", test::cat("--resume=", lines)});
    EXPECT_EQ(rest.status, 0) << rest.err;
    const std::string tail = stream.substr(starts[lines]);
    ASSERT_GE(rest.plotter.received.size(), tail.size());
    EXPECT_TRUE(rest.plotter.received.substr(rest.plotter.received.size() - tail.size()) == tail);
    EXPECT_EQ(rest.plotter.received.substr(0, 7), "\r\n^IN\r\n");
  }
}

TEST(QueryHandshake, AStopRequestWhileWaitingForTheAnswerEndsAfterTheLineAndASecondAbandonsTheWait) {
  TempDir dir;
  const std::string in = generated(dir, "fill", "0.003");
  const std::string stream = stream_to_file(dir, in);
  const std::vector<size_t> starts = test::line_starts(stream);

  // The plotter drains so slowly that the plot cannot end first: the line
  // being sent is completed, then the pen is raised.
  PlotterTraits slow;
  slow.buffer = 256;
  slow.drain_rate = 2000;
  const std::vector<std::string> options{"--handshake=query", "--handshake-timeout=60"};
  StoppedRun r = stop_at_first_question(slow, {in}, options, {SIGINT});
  EXPECT_TRUE(r.asked);
  EXPECT_EQ(r.status, 1);
  const std::string& got = r.plotter.received;
  ASSERT_GE(got.size(), LIFT.size());
  EXPECT_EQ(got.substr(got.size() - LIFT.size()), LIFT);
  const std::string sent = got.substr(0, got.size() - LIFT.size());
  const int64_t lines = test::count_lines(sent);
  EXPECT_TRUE(sent == stream.substr(0, starts[lines]));
  EXPECT_EQ(r.plotter.overflow, 0);
  EXPECT_EQ(r.err, test::cat(BANNER, INTERRUPTED, stop_line(lines, in, r.device, options)));
  EXPECT_TRUE(r.restored);

  // A plotter that never answers, and two requests that arrive together
  // (sent while the program is held): the wait is abandoned long before
  // the hour it would take, and nothing of the stream was sent.
  PlotterTraits silent;
  silent.answers = false;
  r = stop_at_first_question(silent, {in}, {"--handshake=query", "--handshake-timeout=3600"},
                             {SIGSTOP, SIGINT, SIGTERM, SIGCONT});
  EXPECT_TRUE(r.asked);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.plotter.received, "");
  EXPECT_EQ(r.err, test::cat(BANNER, INTERRUPTED,
                             stop_line(0, in, r.device, {"--handshake=query", "--handshake-timeout=3600"})));
  EXPECT_TRUE(r.restored);

  // One request and a plotter that never answers: the wait for the line
  // being sent ends with the timeout.
  r = stop_at_first_question(silent, {in}, {"--handshake=query", "--handshake-timeout=0.2"}, {SIGINT});
  EXPECT_TRUE(r.asked);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat(BANNER, INTERRUPTED, "kmf2pl: --handshake=query: the plotter on ", r.device,
                             " did not answer ESC . B within 0.2 s\n",
                             stop_line(0, in, r.device, {"--handshake=query", "--handshake-timeout=0.2"})));
}

TEST(QueryHandshake, APlotterThatGoesAwayWhileAskedEndsTheRun) {
  TempDir dir;
  const std::string in = generated(dir, "fill", "0.003");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  ProgramRun program({in, device, "--handshake=query", "--handshake-timeout=60"});
  // The first question, then the terminal's other end is closed.
  std::string got;
  while (got.find('B') == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1);
    char buffer[64];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "\x1b.B");
  ::close(master);
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(program.err(), test::cat(BANNER, "kmf2pl: --handshake=query: the line to the plotter on ", device,
                                     " was hung up\n",
                                     stop_line(0, in, device, {"--handshake=query", "--handshake-timeout=60"})));
}

}  // namespace
}  // namespace kmf2pl
