#include "plotter_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace kmf2pl::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char ESC = '\x1b';
constexpr char DC1 = '\x11';
constexpr char DC3 = '\x13';
// How long the plotter waits for the terminal to report a DC3 taken.
constexpr int STOP_WAIT_MS = 30000;
// A minute for anything the tests wait for.
constexpr int PATIENCE_MS = 60000;

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

int ms_until(Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

// The plotter's side of the terminal, in the forked process.
class Plotter {
 public:
  Plotter(int master, int control, int question, const PlotterTraits& traits)
      : master_(master), control_(control), question_(question), traits_(traits) {}

  void run();
  PlotterReport report;

 private:
  enum class Read { data, status, nothing, gone };

  // One read of the terminal (it never blocks): data are taken in, a
  // status noted.
  Read read_once();
  void take(const char* data, size_t size);
  void stream_byte(char c);
  void answer();
  void drain();
  void hold();
  // Reads what is queued, until the terminal has nothing more or is gone.
  bool read_queued();
  void send(char c) { send_to(master_, c); }
  static void send_to(int fd, char c) { write_all(fd, &c, 1); }
  int dc1_wait_ms();

  int master_;
  int control_;
  int question_;  // told of the first question
  PlotterTraits traits_;
  int64_t fill_ = 0;
  Clock::time_point last_drain_ = Clock::now();
  int64_t drain_carry_ = 0;  // rate × nanoseconds not yet a whole byte
  int escape_ = 0;           // 1: after ESC, 2: after ESC .
  bool any_byte_ = false;
  bool xoff_sent_ = false;
  bool hold_due_ = false;
  bool stopped_ = false;  // the terminal has reported its output stopped
  bool gone_ = false;
};

void Plotter::drain() {
  const Clock::time_point now = Clock::now();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_drain_).count();
  last_drain_ = now;
  const int64_t units = ns * traits_.drain_rate + drain_carry_;
  const int64_t bytes = units / 1000000000;
  drain_carry_ = units % 1000000000;
  fill_ = fill_ > bytes ? fill_ - bytes : 0;
  if (fill_ == 0) drain_carry_ = 0;
}

void Plotter::stream_byte(char c) {
  if (!any_byte_) {
    any_byte_ = true;
    ::tcgetattr(master_, &report.first);
  }
  report.received += c;
  drain();
  if (fill_ < static_cast<int64_t>(traits_.buffer)) {
    ++fill_;
  } else {
    ++report.overflow;
  }
  if (traits_.xoff_at != 0 && !xoff_sent_ && report.holds < traits_.max_holds &&
      fill_ >= static_cast<int64_t>(traits_.xoff_at)) {
    hold_due_ = true;
  }
}

void Plotter::answer() {
  if (++report.questions == 1) send_to(question_, 'q');
  if (!traits_.answers) return;
  drain();
  const bool fixed = traits_.answer && report.questions >= traits_.answer_from;
  const std::string text =
      traits_.before_answer + (fixed ? *traits_.answer : std::to_string(traits_.buffer - static_cast<size_t>(fill_))) + "\r";
  write_all(master_, text.data(), text.size());
}

// ESC . and a letter is a device-control instruction, not the stream's;
// any other ESC (ESC K, ESC H in a print command's text) is.
void Plotter::take(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (escape_ == 1) {
      escape_ = c == '.' ? 2 : 0;
      if (escape_ == 0) {
        stream_byte(ESC);
        stream_byte(c);
      }
    } else if (escape_ == 2) {
      escape_ = 0;
      if (c == 'B') answer();
    } else if (c == ESC) {
      escape_ = 1;
    } else {
      stream_byte(c);
    }
  }
}

Plotter::Read Plotter::read_once() {
  char buffer[4097];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Read::nothing;
  if (n <= 0) {
    gone_ = true;  // EIO: the program has closed the terminal
    return Read::gone;
  }
  // Packet mode: a status byte alone, or TIOCPKT_DATA and the data.
  if (buffer[0] != TIOCPKT_DATA) {
    const int status = static_cast<unsigned char>(buffer[0]);
    if (status & TIOCPKT_STOP) stopped_ = true;
    if (status & TIOCPKT_START) stopped_ = false;
    if (status & TIOCPKT_DOSTOP) report.flow_control_on = true;
    if ((status & TIOCPKT_NOSTOP) && report.flow_control_on) report.flow_control_off = true;
    return Read::status;
  }
  take(buffer + 1, static_cast<size_t>(n - 1));
  return Read::data;
}

bool Plotter::read_queued() {
  for (;;) {
    const Read r = read_once();
    if (r == Read::gone) return false;
    if (r == Read::nothing) return true;
  }
}

// A DC3, and once the terminal has stopped its output: what was queued
// before is read, then nothing may come while the plotter holds.
void Plotter::hold() {
  hold_due_ = false;
  xoff_sent_ = true;
  send(DC3);
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(STOP_WAIT_MS);
  while (!stopped_ && !gone_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms_until(give_up)) <= 0) {
      report.fault = "the terminal did not stop its output at DC3";
      return;
    }
    read_once();
  }
  // A read that finds nothing has first taken in what the terminal had
  // on its way: from here on, nothing can have been written before the stop.
  if (gone_ || !read_queued()) return;
  ::tcgetattr(master_, &report.held);
  if (report.holds++ == 0) report.received_at_hold = static_cast<int64_t>(report.received.size());
  const size_t before = report.received.size();
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(traits_.hold_ms);
  while (!gone_) {
    const int wait = ms_until(until);
    pollfd p{master_, POLLIN, 0};
    if (wait == 0 || ::poll(&p, 1, wait) == 0) break;
    read_once();
  }
  report.held_bytes += static_cast<int64_t>(report.received.size() - before);
  report.gone_while_held = report.gone_while_held || gone_;
}

int Plotter::dc1_wait_ms() {
  if (!xoff_sent_) return -1;
  drain();
  const int64_t over = fill_ - static_cast<int64_t>(traits_.xon_at);
  if (over <= 0) return 0;
  return traits_.drain_rate > 0 ? static_cast<int>(over * 1000 / traits_.drain_rate) + 1 : -1;
}

void Plotter::run() {
  for (;;) {
    if (hold_due_) hold();
    if (gone_) return;
    if (const int wait = dc1_wait_ms(); wait == 0) {
      send(DC1);
      xoff_sent_ = false;
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {control_, POLLIN, 0}};
    if (::poll(p, 2, dc1_wait_ms()) < 0 && errno != EINTR) return;
    if (p[1].revents != 0) {
      // The program has ended: what it wrote is queued.
      read_queued();
      return;
    }
    if (p[0].revents != 0) read_once();
  }
}

void put_report(int fd, const PlotterReport& r) {
  const auto& f = r.first;
  const auto& h = r.held;
  char head[512];
  const int n = std::snprintf(head, sizeof head, "%lld %lld %lld %lld %lld %d %d %d %u %u %u %u %u %zu %zu\n",
                              static_cast<long long>(r.overflow), static_cast<long long>(r.questions),
                              static_cast<long long>(r.holds), static_cast<long long>(r.held_bytes),
                              static_cast<long long>(r.received_at_hold),
                              r.gone_while_held, r.flow_control_on, r.flow_control_off, f.c_iflag, f.c_cflag,
                              f.c_lflag, h.c_iflag, h.c_cflag, r.fault.size(), r.received.size());
  write_all(fd, head, static_cast<size_t>(n));
  write_all(fd, r.fault.data(), r.fault.size());
  write_all(fd, r.received.data(), r.received.size());
}

bool get_report(const std::string& bytes, PlotterReport& r) {
  const size_t end = bytes.find('\n');
  if (end == std::string::npos) return false;
  long long overflow, questions, holds, held, at_hold;
  int gone, on, off;
  size_t fault_size, size;
  const int got = std::sscanf(bytes.c_str(), "%lld %lld %lld %lld %lld %d %d %d %u %u %u %u %u %zu %zu", &overflow,
                              &questions, &holds, &held, &at_hold, &gone, &on, &off, &r.first.c_iflag,
                              &r.first.c_cflag, &r.first.c_lflag, &r.held.c_iflag, &r.held.c_cflag, &fault_size,
                              &size);
  if (got != 15 || bytes.size() != end + 1 + fault_size + size) return false;
  r.overflow = overflow;
  r.questions = questions;
  r.holds = holds;
  r.held_bytes = held;
  r.received_at_hold = at_hold;
  r.gone_while_held = gone != 0;
  r.flow_control_on = on != 0;
  r.flow_control_off = off != 0;
  r.fault = bytes.substr(end + 1, fault_size);
  r.received = bytes.substr(end + 1 + fault_size);
  return true;
}

// Reads fd to its end, a minute at most; false when that was not enough.
bool read_to_end(int fd, std::string& out) {
  char buffer[65536];
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms_until(give_up)) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Waits for a child whose output has ended, or kills one that is late.
int end_child(pid_t pid, bool ended) {
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

termios SimulatedPlotter::plain_line() {
  termios t{};
  t.c_iflag = ICRNL | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | CLOCAL | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VSTART] = DC1;
  t.c_cc[VSTOP] = DC3;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VMIN] = 1;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

SimulatedPlotter::SimulatedPlotter(const PlotterTraits& traits) : SimulatedPlotter(traits, plain_line()) {}

SimulatedPlotter::SimulatedPlotter(const PlotterTraits& traits, const termios& line) {
  // The program must not inherit the terminal's other end, or its end
  // would not close the terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  device_ = ::ptsname(master_);
  // The settings of a terminal's far end are set and read through the
  // near one.
  ::tcsetattr(master_, TCSANOW, &line);
  start(traits);
}

void SimulatedPlotter::start(const PlotterTraits& traits) {
  int report[2];
  int control[2];
  int question[2];
  if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(question, O_CLOEXEC) != 0) {
    return;
  }
  // In packet mode before the program can set the line, so that the
  // terminal reports every change of its flow control.
  int packet = 1;
  ::ioctl(master_, TIOCPKT, &packet);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(report[0]);
    ::close(control[1]);
    ::close(question[0]);
    Plotter plotter(master_, control[0], question[1], traits);
    plotter.run();
    put_report(report[1], plotter.report);
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(control[0]);
  ::close(question[1]);
  report_fd_ = report[0];
  control_fd_ = control[1];
  question_fd_ = question[0];
}

termios SimulatedPlotter::settings() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

bool SimulatedPlotter::wait_for_question() {
  pollfd p{question_fd_, POLLIN, 0};
  char c = 0;
  return ::poll(&p, 1, PATIENCE_MS) == 1 && ::read(question_fd_, &c, 1) == 1;
}

PlotterReport SimulatedPlotter::finish() {
  PlotterReport r;
  if (pid_ <= 0) {
    r.fault = "no plotter";
    return r;
  }
  ::close(control_fd_);
  control_fd_ = -1;
  std::string bytes;
  const bool ended = read_to_end(report_fd_, bytes);
  end_child(pid_, ended);
  pid_ = -1;
  if (!get_report(bytes, r)) r.fault = ended ? "no report from the plotter" : "the plotter did not end";
  return r;
}

SimulatedPlotter::~SimulatedPlotter() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, report_fd_, control_fd_, question_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

ProgramRun::ProgramRun(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], 2);
    std::vector<char*> argv{const_cast<char*>(KMF2PL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KMF2PL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  err_fd_ = fds[0];
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (err_fd_ >= 0) ::close(err_fd_);
}

void ProgramRun::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

bool ProgramRun::running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

int ProgramRun::wait() {
  if (pid_ <= 0) return -1;
  const int status = end_child(pid_, read_to_end(err_fd_, err_));
  pid_ = -1;
  return status;
}

bool same_line(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

StoppedRun stop_at_first_question(const PlotterTraits& traits, const std::vector<std::string>& before_device,
                                  const std::vector<std::string>& after_device, const std::vector<int>& signals) {
  SimulatedPlotter plotter(traits);
  const termios before = plotter.settings();
  std::vector<std::string> args = before_device;
  args.push_back(plotter.device());
  args.insert(args.end(), after_device.begin(), after_device.end());
  ProgramRun program(args);
  StoppedRun r;
  r.device = plotter.device();
  r.asked = plotter.wait_for_question();
  for (int s : signals) program.signal(s);
  r.status = program.wait();
  r.err = program.err();
  r.plotter = plotter.finish();
  r.restored = same_line(plotter.settings(), before);
  return r;
}

}  // namespace kmf2pl::test
