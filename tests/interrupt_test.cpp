// A plot to a serial device that is stopped by the user, or whose device
// goes away, ends with a message and status 1 and never half a command line.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::Child;
using test::KMF_HEAD;
using test::PseudoTerminal;
using test::TempDir;

class SerialPlot : public testing::Test {
 protected:
  void SetUp() override {
    std::string body(KMF_HEAD);
    for (int i = 0; i < 200000; ++i) body += "M,2,1000,1000,\n";
    input_ = dir_.write("in.kmf", body);
  }
  void TearDown() override {
    // A failed check must not leave the program waiting on the terminal.
    if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // Starts the plot on a fresh terminal and lets it fill the terminal's
  // buffer, so that the program waits in the middle of the stream.  The
  // program holds the terminal's device side until it ends: from then on
  // the master reports the end.
  Child start_blocked_plot(std::string& received, const std::vector<std::string>& extra = {}) {
    terminal_ = std::make_unique<PseudoTerminal>();
    std::vector<std::string> args{extra.empty() ? input_ : extra[0], terminal_->device()};
    for (size_t i = 1; i < extra.size(); ++i) args.push_back(extra[i]);
    Child child = test::spawn_program(args, {.holds = {terminal_.get()}});
    child_ = child.pid;
    // The first bytes show the plot under way; nothing more is read, so the
    // buffer fills and the program waits for room.
    char buffer[1024];
    const ssize_t n = ::read(terminal_->master(), buffer, sizeof buffer);
    if (n > 0) received.assign(buffer, static_cast<size_t>(n));
    test::wait_until_sleeping(child.pid);
    return child;
  }

  TempDir dir_;
  std::unique_ptr<PseudoTerminal> terminal_;
  pid_t child_ = -1;
  std::string input_;
};

TEST_F(SerialPlot, StopRequestEndsAfterTheCurrentLine) {
  for (int sig : {SIGINT, SIGTERM}) {
    std::string received;
    Child child = start_blocked_plot(received);
    ASSERT_FALSE(received.empty());
    ::kill(child.pid, sig);
    // The plotter takes the rest of the line being sent, then nothing more.
    received += terminal_->read_to_end();
    EXPECT_EQ(test::wait_for_exit(child.pid), 1) << sig;
    // Whole "M400,11400\r\n" lines, then the pen raised where it stands.
    ASSERT_GE(received.size(), 6u);
    EXPECT_EQ(received.substr(received.size() - 6), "R0,0\r\n") << sig;
    const size_t stream_size = received.size() - 6;
    EXPECT_EQ(stream_size % 12, 0u) << sig;
    EXPECT_LT(stream_size, 200000u * 12u) << sig;
    const size_t lines = stream_size / 12;
    EXPECT_EQ(test::read_until_end(child.err_fd),
              test::cat(BANNER, "KMF2LP : Interrupted.\n", "kmf2pl: ", lines,
                        lines == 1 ? " command line sent" : " command lines sent", ", up to line ", lines + 2, " of ",
                        input_, "; to go on: ", KMF2PL_PROGRAM_NAME, " ", input_, " ", terminal_->device(), " --resume=",
                        lines, "\n"))
        << sig;
    ::close(child.err_fd);
  }
}

TEST_F(SerialPlot, StopRequestEndsInsideALongRecord) {
  // One filled circle at pitch 1 is 13,000 lines: the stop comes between
  // two of them, not after the record.
  std::string circle = dir_.write("circle.kmf", std::string(KMF_HEAD) + "O,1,2,\nC,4,20000,20000,32767,1,\n");
  std::string received;
  Child child = start_blocked_plot(received, {circle, "-W0"});
  ASSERT_FALSE(received.empty());
  ::kill(child.pid, SIGINT);
  received += terminal_->read_to_end();
  EXPECT_EQ(test::wait_for_exit(child.pid), 1);
  ASSERT_GE(received.size(), 6u);
  EXPECT_EQ(received.substr(received.size() - 6), "R0,0\r\n");
  EXPECT_LT(received.size(), 13000u * 15u / 2u);
  // The pen line and the circles before the stop, all from line 4.
  const int64_t lines = test::count_lines(received) - 1;
  EXPECT_EQ(test::read_until_end(child.err_fd),
            test::cat(BANNER, "KMF2LP : Interrupted.\n", "kmf2pl: ", lines, " command lines sent, up to line 4 of ",
                      circle, "; to go on: ", KMF2PL_PROGRAM_NAME, " ", circle, " ", terminal_->device(), " -W0 --resume=",
                      lines, "\n"));
  ::close(child.err_fd);
}

TEST_F(SerialPlot, DeviceThatGoesAwayIsAWriteError) {
  std::string received;
  Child child = start_blocked_plot(received);
  const std::string device = terminal_->device();
  terminal_->close_master();
  EXPECT_EQ(test::wait_for_exit(child.pid), 1);
  // Where the device went, perhaps in the middle of a line.
  const std::string err = test::read_until_end(child.err_fd);
  ::close(child.err_fd);
  const test::StopLine stop = test::stop_line_of(err);
  ASSERT_GE(stop.lines, 0) << err;
  const std::string cut_off =
      err.find("cut off") != std::string::npos
          ? "kmf2pl: the last command line was cut off: reset the plotter before the next plot.\n"
          : "";
  const std::string from =
      stop.lines == 0 ? "" : test::cat(", up to line ", stop.lines + 2, " of ", input_);
  EXPECT_EQ(err, test::cat(BANNER, "KMF2LP : Output write error (Input/output error).\n", cut_off, "kmf2pl: ",
                           stop.lines, stop.lines == 1 ? " command line sent" : " command lines sent", from,
                           "; to go on: ", KMF2PL_PROGRAM_NAME, " ", input_, " ", device, " --resume=", stop.lines, "\n"));
}

}  // namespace
}  // namespace kmf2pl
