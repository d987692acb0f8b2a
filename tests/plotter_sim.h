// A plotter on the other side of a pseudo-terminal, for the handshake
// tests: a process of its own (forked) that reads what the program sends to
// the terminal, keeps it in an input buffer of a given size that drains at a
// given byte rate, and answers the question ESC . B with the room left and
// a CR.  Asked to, it sends DC3 when its buffer is filled to one mark and
// DC1 when it has drained to another.  It records every byte of the stream
// (less the device-control instructions), and an overflow for every byte
// that comes when the buffer is full, and reports them back through a pipe
// when the program has ended.
//
// Nothing here decides by timing.  The draining only says how much room
// there is; the answers are exact whatever the speed, because a question
// comes after the bytes before it.  A DC3 is taken to hold once the terminal
// reports its output stopped (packet mode); what was queued before is read
// then, and anything that comes after it while held is counted.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kmf2pl::test {

struct PlotterTraits {
  size_t buffer = 1024;            // bytes the input buffer holds
  int64_t drain_rate = 400000;     // bytes per second drawn away
  bool answers = true;             // false: a plotter that never answers
  // Answered instead of the room (without the CR), from the question of
  // this number on (counted from 1).
  std::optional<std::string> answer;
  int64_t answer_from = 1;
  std::string before_answer;       // sent before each answer: noise, an echo, DC1/DC3
  // DC3 once the buffer holds xoff_at bytes, DC1 once it is down to xon_at;
  // 0: no DC3.  At most max_holds times, each held for at least hold_ms.
  size_t xoff_at = 0;
  size_t xon_at = 0;
  int max_holds = 2;
  int hold_ms = 200;
};

struct PlotterReport {
  std::string received;     // the stream, less the device-control instructions
  int64_t overflow = 0;     // bytes that came while the buffer was full
  int64_t questions = 0;    // ESC . B
  int64_t holds = 0;        // DC3 sent, and the terminal's output stopped
  int64_t held_bytes = 0;   // bytes that came while held, after those queued before
  int64_t received_at_hold = -1;  // stream bytes received when the first hold began
  bool gone_while_held = false;  // the program closed the terminal while held
  // The terminal's settings when the first byte came, and during the holds.
  termios first{};
  termios held{};
  bool flow_control_on = false;   // the terminal said: DC1/DC3 now stop and start
  bool flow_control_off = false;  // and later: no more
  std::string fault;        // what went wrong in the plotter itself
};

class SimulatedPlotter {
 public:
  // Opens a pseudo-terminal with the line settings given (those stty would
  // have left) and starts the plotter on it.
  SimulatedPlotter(const PlotterTraits& traits, const termios& line);
  explicit SimulatedPlotter(const PlotterTraits& traits);
  ~SimulatedPlotter();
  SimulatedPlotter(const SimulatedPlotter&) = delete;
  SimulatedPlotter& operator=(const SimulatedPlotter&) = delete;

  // Where the program is to send the plot.
  const std::string& device() const { return device_; }
  // The terminal's settings as they stand.
  termios settings() const;
  // Waits until the first question has come (a minute at most).
  bool wait_for_question();

  // After the program has ended: the plotter reads what is still queued
  // and reports.
  PlotterReport finish();

  // The settings a serial line has after "stty sane" with no flow control.
  static termios plain_line();

 private:
  void start(const PlotterTraits& traits);

  int master_ = -1;
  int report_fd_ = -1;
  int control_fd_ = -1;
  int question_fd_ = -1;
  pid_t pid_ = -1;
  std::string device_;
};

// The built program as a child process, its standard error captured.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::string>& args);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void signal(int number) const;
  bool running() const;
  // Waits for the end (a minute at most, then the program is killed and
  // the status is -1); the exit status.
  int wait();
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string err_;
};

// Whether two sets of line settings agree in every flag and control
// character, as a program that restores a line leaves it.
bool same_line(const termios& a, const termios& b);

// The program on a simulated plotter, stopped by signals once the plotter
// has been asked for the first time.
struct StoppedRun {
  bool asked = false;  // the first question came (within a minute)
  int status = -1;
  std::string err;
  std::string device;
  PlotterReport plotter;
  bool restored = false;  // the line's settings after the run are those before
};

// The arguments before_device and after_device go either side of the
// plotter's device; the signals are sent in order once it has been asked
// (or has waited a minute in vain).
StoppedRun stop_at_first_question(const PlotterTraits& traits, const std::vector<std::string>& before_device,
                                  const std::vector<std::string>& after_device, const std::vector<int>& signals);

}  // namespace kmf2pl::test
