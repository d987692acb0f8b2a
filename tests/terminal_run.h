// The program as a child process with its standard error on a
// pseudo-terminal, as a person at a terminal sees it, and a second
// pseudo-terminal standing in for a serial plotter.  Everything is read until
// the child has ended; every wait has a limit, after which the child is
// killed and the run counts as failed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kmf2pl::test {

class TerminalRun {
 public:
  using Clock = std::chrono::steady_clock;
  // Where args name the plotter.
  static constexpr const char* PLOTTER = "{plotter}";

  // Starts the program with args after its name; an argument PLOTTER
  // becomes the plotter terminal's path.  piped (a few kilobytes at most)
  // is its standard input.
  explicit TerminalRun(const std::vector<std::string>& args, const std::string& piped = {}) {
    std::string terminal_path;
    terminal_ = open_master(terminal_path);
    plotter_ = open_master(plotter_path_);
    // Held open here, so that the plotter's side never hangs up before the
    // program opens it or after it closes it: what it received stays
    // readable until the end.
    plotter_slave_ = ::open(plotter_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Open before the fork, so that the terminal's side is never without
    // a holder until the program ends.
    const int err = ::open(terminal_path.c_str(), O_WRONLY | O_NOCTTY);
    int feed[2];
    if (plotter_slave_ < 0 || err < 0 || ::pipe(feed) != 0) std::abort();
    std::vector<std::string> argv_text{KMF2PL_BINARY};
    for (const std::string& a : args) argv_text.push_back(a == PLOTTER ? plotter_path_ : a);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err, 2);
      ::dup2(feed[0], 0);
      ::close(err);
      ::close(feed[0]);
      ::close(feed[1]);
      std::vector<char*> argv;
      for (std::string& a : argv_text) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(KMF2PL_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(err);
    ::close(feed[0]);
    if (!piped.empty() && ::write(feed[1], piped.data(), piped.size()) != static_cast<ssize_t>(piped.size())) {
      std::abort();
    }
    ::close(feed[1]);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(terminal_);
    ::close(plotter_);
    ::close(plotter_slave_);
  }

  const std::string& err() const { return err_; }
  const std::string& plotted() const { return plotted_; }
  void signal(int sig) { ::kill(pid_, sig); }

  // Reads what comes, the plotter's side too when read_plotter, until
  // until(err()) holds (true), or the child has ended or limit has passed
  // (false).
  bool read_until(const std::function<bool(const std::string&)>& until, bool read_plotter,
                  std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = Clock::now() + limit;
    while (!until(err_)) {
      if (terminal_closed_ || Clock::now() > deadline) return false;
      pump(read_plotter);
    }
    return true;
  }

  // Reads both sides until the child has ended; its exit status, or -1
  // when it had to be killed after limit.
  int finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = Clock::now() + limit;
    while (!terminal_closed_ && Clock::now() < deadline) pump(true);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;
      ::poll(nullptr, 0, 10);
    }
    pid_ = -1;
    // All it wrote is in the plotter's buffer by now.
    while (read_some(plotter_, plotted_, 0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static int open_master(std::string& slave_path) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    slave_path = ::ptsname(master);
    return master;
  }

  // Appends what fd has within timeout_ms; false when nothing came.
  static bool read_some(int fd, std::string& to, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    to.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void pump(bool read_plotter) {
    pollfd p[2] = {{terminal_, POLLIN, 0}, {plotter_, POLLIN, 0}};
    if (::poll(p, read_plotter ? 2 : 1, 20) <= 0) return;
    char buffer[4096];
    if (read_plotter && (p[1].revents & POLLIN)) {
      const ssize_t n = ::read(plotter_, buffer, sizeof buffer);
      if (n > 0) plotted_.append(buffer, static_cast<size_t>(n));
    }
    if (p[0].revents == 0) return;
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    // Once the program has ended, its terminal's side is hung up.
    if (n <= 0) {
      terminal_closed_ = true;
    } else {
      err_.append(buffer, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  int plotter_ = -1;
  int plotter_slave_ = -1;
  std::string plotter_path_;
  bool terminal_closed_ = false;
  std::string err_;
  std::string plotted_;
};

}  // namespace kmf2pl::test
