// A plot to a serial device that is stopped by the user, or whose device
// goes away, ends with a message and status 1 and never half a command line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::KMF_HEAD;
using test::TempDir;

struct Child {
  pid_t pid = -1;
  int err_fd = -1;
};

Child spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(KMF2PL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KMF2PL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  child.err_fd = fds[0];
  return child;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

// Reads what is there without waiting longer than timeout_ms for more.
std::string read_available(int fd, int timeout_ms) {
  std::string out;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
    if (master_ >= 0) ::close(master_);
  }

  // A fresh terminal each time: once its device side has been closed, a
  // pseudo-terminal reports a hang-up.
  void open_terminal() {
    if (master_ >= 0) ::close(master_);
    // The program must not inherit the terminal's other end, or closing it
    // here would not take the device away.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::fcntl(master_, F_SETFD, FD_CLOEXEC), 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
  }

  // Starts the plot and lets it fill the terminal's buffer, so that the
  // program waits in the middle of the stream.
  Child start_blocked_plot(std::string& received, const std::vector<std::string>& extra = {}) {
    open_terminal();
    std::vector<std::string> args{extra.empty() ? input_ : extra[0], slave_};
    for (size_t i = 1; i < extra.size(); ++i) args.push_back(extra[i]);
    Child child = spawn(args);
    child_ = child.pid;
    char buffer[1024];
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 5000) > 0) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) received.assign(buffer, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return child;
  }

  TempDir dir_;
  int master_ = -1;
  pid_t child_ = -1;
  std::string slave_;
  std::string input_;
};

TEST_F(SerialPlot, StopRequestEndsAfterTheCurrentLine) {
  for (int sig : {SIGINT, SIGTERM}) {
    std::string received;
    Child child = start_blocked_plot(received);
    ASSERT_FALSE(received.empty());
    ::kill(child.pid, sig);
    // The plotter takes the rest of the line being sent, then nothing more.
    for (;;) {
      std::string more = read_available(master_, 300);
      if (more.empty()) break;
      received += more;
    }
    EXPECT_EQ(wait_status(child.pid), 1) << sig;
    // Whole "M400,11400\r\n" lines, then the pen raised where it stands.
    ASSERT_GE(received.size(), 6u);
    EXPECT_EQ(received.substr(received.size() - 6), "R0,0\r\n") << sig;
    const size_t stream_size = received.size() - 6;
    EXPECT_EQ(stream_size % 12, 0u) << sig;
    EXPECT_LT(stream_size, 200000u * 12u) << sig;
    const size_t lines = stream_size / 12;
    EXPECT_EQ(read_all(child.err_fd),
              test::cat(BANNER, "KMF2LP : Interrupted.\n", "kmf2pl: ", lines,
                        lines == 1 ? " command line sent" : " command lines sent", ", up to line ", lines + 2, " of ",
                        input_, "; to go on: ", KMF2PL_BINARY, " ", input_, " ", slave_, " --resume=", lines, "\n"))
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
  for (;;) {
    std::string more = read_available(master_, 300);
    if (more.empty()) break;
    received += more;
  }
  EXPECT_EQ(wait_status(child.pid), 1);
  ASSERT_GE(received.size(), 6u);
  EXPECT_EQ(received.substr(received.size() - 6), "R0,0\r\n");
  EXPECT_LT(received.size(), 13000u * 15u / 2u);
  // The pen line and the circles before the stop, all from line 4.
  const int64_t lines = test::count_lines(received) - 1;
  EXPECT_EQ(read_all(child.err_fd),
            test::cat(BANNER, "KMF2LP : Interrupted.\n", "kmf2pl: ", lines, " command lines sent, up to line 4 of ",
                      circle, "; to go on: ", KMF2PL_BINARY, " ", circle, " ", slave_, " -W0 --resume=", lines, "\n"));
  ::close(child.err_fd);
}

TEST_F(SerialPlot, DeviceThatGoesAwayIsAWriteError) {
  std::string received;
  Child child = start_blocked_plot(received);
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(wait_status(child.pid), 1);
  // Where the device went, perhaps in the middle of a line.
  const std::string err = read_all(child.err_fd);
  ::close(child.err_fd);
  const test::StopLine stop = test::stop_line_of(err);
  ASSERT_GE(stop.lines, 0) << err;
  const std::string cut_off =
      err.find("cut off") != std::string::npos
          ? "kmf2pl: the last command line was cut off: reset the plotter before the next plot.\n"
          : "";
  EXPECT_EQ(err, test::cat(BANNER, "KMF2LP : Output write error (Input/output error).\n", cut_off, "kmf2pl: ",
                           stop.lines, " command lines sent, up to line ", stop.lines + 2, " of ", input_,
                           "; to go on: ", KMF2PL_BINARY, " ", input_, " ", slave_, " --resume=", stop.lines, "\n"));
}

}  // namespace
}  // namespace kmf2pl
