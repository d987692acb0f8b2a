// A plot that stops: the line that says where, the pen raised, a line cut
// off by a second request, and the command that goes on from there, on
// files and on a pseudo-terminal standing in for the plotter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "program/run.h"
#include "program/where_stopped.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::KMF_HEAD;
using test::read_file;
using test::TempDir;

constexpr std::string_view INTERRUPTED = "KMF2LP : Interrupted.\n";
constexpr std::string_view CUT_OFF =
    "kmf2pl: the last command line was cut off: reset the plotter before the next plot.\n";
constexpr std::string_view LIFT = "R0,0\r\n";

// run_conversion in this process, as if the user had asked to stop before
// the first record was read.
test::RunResult run_stopped(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"kmf2pl"};
  for (const auto& a : args) argv.push_back(a.c_str());
  char* text = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  const volatile std::sig_atomic_t one_request = 1;
  RunEnvironment env;
  env.err = err;
  env.stop_requests = &one_request;
  test::RunResult result;
  result.status = run_conversion(static_cast<int>(argv.size()), argv.data(), env);
  std::fclose(err);
  result.err.assign(text, size);
  free(text);
  return result;
}

TEST(Stop, BeforeAnyLineTheCountIsZeroAndThePenIsRaised) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nE\n");
  const std::string out = dir.file("out.plt");
  auto r = run_stopped({in, out, "-W0.5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat(BANNER, INTERRUPTED, "kmf2pl: 0 command lines sent; to go on: kmf2pl ", in, " ", out,
                             " -W0.5 --resume=0\n"));
  EXPECT_EQ(read_file(out), LIFT);
}

TEST(Stop, WhileHoldingBackNothingIsSentAndTheSameLinesAreToBeHeldBack) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nE\n");
  const std::string out = dir.file("out.plt");
  auto r = run_stopped({in, "--resume=5", out, "-W0.5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat(BANNER, INTERRUPTED, "kmf2pl: 5 command lines sent; to go on: kmf2pl ", in, " ", out,
                             " -W0.5 --resume=5\n"));
  EXPECT_EQ(read_file(out), "");
}

TEST(Stop, TheCommandToGoOnReadsBackInAShell) {
  const std::vector<std::string> arguments = {"plain-name_1.kmf", "two words", "it's", "", "$HOME", "-W0.5", "a\"b",
                                              "back\\slash", "*", "new\nline", "~user"};
  std::string script = "printf '%s|'";
  for (const std::string& a : arguments) script += " " + shell_quoted(a);
  TempDir dir;
  std::ofstream(dir.file("quoted.sh")) << script;
  const std::string command = test::cat("bash '", dir.file("quoted.sh"), "' >'", dir.file("out"), "'");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string expected;
  for (const std::string& a : arguments) expected += a + "|";
  EXPECT_EQ(read_file(dir.file("out")), expected);
  EXPECT_EQ(shell_quoted("drawing.kmf"), "drawing.kmf");
  EXPECT_EQ(shell_quoted("my plot.kmf"), "'my plot.kmf'");

  const StopPoint point{48213, 1234};
  const char* const carried[] = {"drawing.kmf", "AUX", "-W0.5"};
  EXPECT_EQ(where_stopped(point, "kmf2pl", "drawing.kmf", carried),
            "kmf2pl: 48213 command lines sent, up to line 1234 of drawing.kmf; to go on: kmf2pl drawing.kmf AUX "
            "-W0.5 --resume=48213\n");
  EXPECT_EQ(where_stopped({1, 3}, "kmf2pl", "a b.kmf", carried),
            "kmf2pl: 1 command line sent, up to line 3 of a b.kmf; to go on: kmf2pl drawing.kmf AUX -W0.5 "
            "--resume=1\n");
}

TEST(Resume, NumbersBeyondTheStreamAreRefusedAndNothingIsSent) {
  TempDir dir;
  const std::string records = "I,0,\nL,2,0,0,100,100,\nE\n";
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + records);
  const std::string full = test::plot(records);
  const int64_t total = test::count_lines(full);
  const std::string out = dir.file("out.plt");
  auto r = test::run({in, out, test::cat("--resume=", total + 1)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat(BANNER, "kmf2pl: --resume=", total + 1, ": the stream has only ", total,
                             " command lines\n"));
  EXPECT_EQ(read_file(out), "");
  // At the very end there is nothing to send, and nothing is wrong.
  r = test::run({in, out, test::cat("--resume=", total)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);
  EXPECT_EQ(read_file(out), "");
  // Nowhere: nothing is sent either way, and the number is checked.
  r = test::run({in, "NUL", "--resume=1"});
  EXPECT_EQ(r.status, 0);
  r = test::run({in, "NUL", "--resume=999"});
  EXPECT_EQ(r.status, 1);
}

TEST(Resume, TheRestOfTheStreamFollowsThePreambleWithTheSameOptions) {
  TempDir dir;
  const std::string records = "I,0,\nO,1,2,\nB,5,0,0,3000,3000,1,\nA,3,1,0,4,\nC,4,5000,5000,900,0,\nE\n";
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + records);
  const std::string full = test::plot(records, {"-W0.5", "-X100"});
  const std::vector<size_t> starts = test::line_starts(full);
  for (const size_t n : {size_t{0}, size_t{3}, size_t{40}, starts.size() - 2}) {
    const std::string out = dir.file("out.plt");
    auto r = test::run({in, test::cat("--resume=", n), out, "-W0.5", "-X100"});
    EXPECT_EQ(r.status, 0) << n;
    const std::string resumed = read_file(out);
    const std::string rest = full.substr(starts[n]);
    ASSERT_GT(resumed.size(), rest.size()) << n;
    EXPECT_EQ(resumed.substr(resumed.size() - rest.size()), rest) << n;
    EXPECT_EQ(resumed.substr(0, 7), "\r\n^IN\r\n") << n;
  }
}

// A drawing of many short records: its stream is far more than a terminal
// holds, so a stop always comes before its end.
std::string many_lines_records() {
  std::string records = "I,0,\nA,3,1,0,2,\n";
  for (int i = 0; i < 30000; ++i) {
    records += i % 50 == 0 ? test::cat("C,4,", 3000 + i % 7000, ",4000,", 200 + i % 300, ",0,\n")
                           : test::cat("L,2,", i % 9000, ",", i % 7000, ",", (i * 7) % 9000, ",", (i * 3) % 7000, ",\n");
  }
  return records + "E\n";
}

// A pseudo-terminal in the plotter's place, and the program plotting to it
// as a child process.  Nothing here waits for a pause: the child can only
// get ahead of the reader by what the terminal holds, and is read from
// until it has ended.
class PlotterOnATerminal : public testing::Test {
 protected:
  void SetUp() override {
    records_ = many_lines_records();
    in_ = dir_.write("in.kmf", std::string(KMF_HEAD) + records_);
    full_ = test::plot(records_);
  }
  void TearDown() override {
    // A failed check must not leave the program waiting on the terminal.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (err_fd_ >= 0) ::close(err_fd_);
  }

  // Starts the program on the input and a fresh terminal, then the options.
  void start(const std::string& input, const std::vector<std::string>& options = {}) {
    if (master_ >= 0) ::close(master_);
    if (err_fd_ >= 0) ::close(err_fd_);
    received_.clear();
    err_.clear();
    // The program must not inherit the terminal's other end, or the end
    // of the child would not close the terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
    std::vector<std::string> args{KMF2PL_BINARY, input, slave_};
    args.insert(args.end(), options.begin(), options.end());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(KMF2PL_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    err_fd_ = fds[0];
  }

  void request_stop(int signal) { ASSERT_EQ(::kill(pid_, signal), 0); }

  // Reads what the plotter gets until at least bytes have come (the child
  // has then set up its stop handling and opened the terminal).
  void receive_at_least(size_t bytes) {
    while (received_.size() < bytes) {
      if (!read_some()) return;
    }
  }

  // Reads until the child has closed the terminal, then its standard
  // error; returns its exit status.
  int finish() {
    while (read_some()) {
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(err_fd_, buffer, sizeof buffer)) > 0) err_.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(err_fd_);
    err_fd_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TempDir dir_;
  std::string records_;
  std::string in_;
  std::string full_;  // the stream of a whole run
  std::string received_;
  std::string err_;
  std::string slave_;

 private:
  // False once the terminal has no writer left; a safety net of a minute
  // ends a test whose child hangs.
  bool read_some() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) {
      ADD_FAILURE() << "the plotter got nothing for a minute";
      return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the child has closed the terminal
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  int err_fd_ = -1;
  pid_t pid_ = -1;
};

// "kmf2pl: N command lines sent, up to line L of INPUT; to go on: COMMAND"
// for the stream of records, with the line the N-th line came from.
// No line sent comes from no input line.
std::string stop_line(int64_t lines, const std::string& records, const std::string& in, const std::string& command) {
  const std::string from =
      lines == 0 ? "" : test::cat(", up to line ", test::input_line_of_stream_line(records, lines), " of ", in);
  return test::cat("kmf2pl: ", lines, lines == 1 ? " command line sent" : " command lines sent", from,
                   "; to go on: ", command, "\n");
}

TEST_F(PlotterOnATerminal, AStopLiftsThePenAndTheCommandGoesOnFromThere) {
  const std::string& in = in_;
  const std::string& records = records_;
  const std::string& full = full_;
  const std::vector<size_t> starts = test::line_starts(full);

  // A stop: the line being sent is completed, then the pen is raised.
  start(in, {"-W0.5"});
  receive_at_least(1);
  request_stop(SIGINT);
  ASSERT_EQ(finish(), 1);
  ASSERT_GE(received_.size(), LIFT.size());
  ASSERT_EQ(received_.substr(received_.size() - LIFT.size()), LIFT);
  const std::string first = received_.substr(0, received_.size() - LIFT.size());
  const int64_t first_lines = test::count_lines(first);
  ASSERT_TRUE(first == full.substr(0, starts[first_lines]));
  ASSERT_LT(first_lines, test::count_lines(full));
  EXPECT_EQ(err_, test::cat(BANNER, INTERRUPTED,
                            stop_line(first_lines, records, in,
                                      test::cat(KMF2PL_PROGRAM_NAME, " ", in, " ", slave_, " -W0.5 --resume=", first_lines))));

  // Going on, on the plotter, and stopped again: the count is the whole
  // stream's, the preamble's lines not among them.
  start(in, {"-W0.5", test::cat("--resume=", first_lines)});
  receive_at_least(1);
  request_stop(SIGTERM);
  ASSERT_EQ(finish(), 1);
  const test::StopLine stop = test::stop_line_of(err_);
  ASSERT_GE(stop.lines, first_lines) << err_;
  const std::string second_part = full.substr(starts[first_lines], starts[stop.lines] - starts[first_lines]);
  ASSERT_GE(received_.size(), LIFT.size() + second_part.size());
  EXPECT_EQ(received_.substr(0, 2), "\r\n");
  EXPECT_EQ(received_.substr(received_.size() - LIFT.size()), LIFT);
  EXPECT_TRUE(received_.substr(received_.size() - LIFT.size() - second_part.size(), second_part.size()) == second_part);
  EXPECT_EQ(err_, test::cat(BANNER, INTERRUPTED,
                            stop_line(stop.lines, records, in,
                                      test::cat(KMF2PL_PROGRAM_NAME, " ", in, " ", slave_, " -W0.5 --resume=", stop.lines))));

  // And to its end, into a file: the three parts are the whole stream.
  const std::string out = dir_.file("rest.plt");
  auto r = test::run({in, out, "-W0.5", test::cat("--resume=", stop.lines)});
  ASSERT_EQ(r.status, 0);
  const std::string rest = full.substr(starts[stop.lines]);
  const std::string third = read_file(out);
  ASSERT_GE(third.size(), rest.size());
  EXPECT_TRUE(third.substr(third.size() - rest.size()) == rest);
  EXPECT_TRUE(first + second_part + rest == full);
}

TEST_F(PlotterOnATerminal, ASecondRequestAbandonsWhatThePlotterDoesNotTake) {
  const std::string& in = in_;
  const std::string& records = records_;
  const std::string& full = full_;

  // The plotter takes nothing more, and the user asks twice.  The two
  // requests arrive together: sent while the program is held, they are
  // both handled before it goes on.  The line is abandoned, and no pen
  // line follows.
  start(in);
  receive_at_least(1);
  request_stop(SIGSTOP);
  request_stop(SIGINT);
  request_stop(SIGTERM);
  request_stop(SIGCONT);
  ASSERT_EQ(finish(), 1);
  EXPECT_TRUE(full.substr(0, received_.size()) == received_);
  EXPECT_EQ(received_.find(LIFT), std::string::npos);
  const test::StopLine stop = test::stop_line_of(err_);
  // The count is of the lines the terminal took whole and, where it has a
  // wait for transmission, transmitted; the one whose wait was abandoned
  // is cut off and not counted, though this terminal transmits at once.
  const bool cut_off = err_.find(CUT_OFF) != std::string::npos;
  const int64_t whole_lines = test::count_lines(received_);
  ASSERT_GE(stop.lines, cut_off ? whole_lines - 1 : whole_lines) << err_;
  ASSERT_LT(stop.lines, test::count_lines(full)) << err_;
  EXPECT_EQ(err_, test::cat(BANNER, INTERRUPTED, cut_off ? CUT_OFF : "",
                            stop_line(stop.lines, records, in,
                                      test::cat(KMF2PL_PROGRAM_NAME, " ", in, " ", slave_, " --resume=", stop.lines))));
}

}  // namespace
}  // namespace kmf2pl
