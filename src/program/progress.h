// A single progress line on standard error while a plot goes to a device,
// redrawn in place and erased before any other message, and one summary
// line at the end.
//
// The share done and the time left are measured in bytes the device has
// taken, of the stream's total: a plotter's time goes with the bytes it is
// sent, not with the records they came from (one fill record can be
// thousands of lines, one text record a few).
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "output/output.h"
#include "conversion/settings.h"

namespace kmf2pl {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the device may take nothing before the line says so.
  static constexpr auto STALL = std::chrono::seconds(10);

  // What one drawing of the line shows.
  struct Reading {
    int64_t sent = 0;
    int64_t total = 0;
    Clock::duration elapsed{};
    std::optional<Clock::duration> left;
    // Since the device last took a byte.
    Clock::duration idle{};
  };

  // Shows nothing unless enabled and total_bytes, the whole stream's, is
  // known (not -1); start is the moment the first byte may go out.
  Progress(std::FILE* err, bool enabled, int64_t total_bytes, Clock::time_point start);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // For a run that goes on from a point: the stream's first skipped_bytes
  // are not sent, and a preamble of preamble_bytes is sent before the rest.
  // The line then counts from the resume point; call it before the first
  // byte goes out, or at the latest when the resume point is reached.
  void skip(int64_t skipped_bytes, int64_t preamble_bytes);

  // A reading of what the device has taken so far, at now; redraws the line.
  void observe(Sent sent, Clock::time_point now);

  // The line's width limit, the terminal's columns (0: none).  A line that
  // wrapped could not be redrawn in place.
  void set_columns(int columns);

  // Erases the line and writes text (a comment echo) in its place, also
  // when the line is not shown; the next reading draws the line again, below
  // the text when that did not end its line.
  void message(std::string_view text);

  // Erases the line for good and writes the summary line, once.
  void finish(Sent sent, Clock::time_point now);

  bool enabled() const { return enabled_; }
  Clock::time_point start() const { return start_; }

  // The time left at the last reading, when the device's pace is known.
  std::optional<Clock::duration> time_left() const;

  // "kmf2pl: 120000 of 480000 bytes sent (25%), 0:00:10 elapsed, 0:00:30 left"
  static std::string format(const Reading& reading);
  // "kmf2pl: sent 480000 bytes (40000 command lines) in 0:00:40"
  static std::string summary(Sent sent, Clock::duration elapsed);

 private:
  struct Sample {
    Clock::time_point time;
    int64_t bytes;
  };
  // Samples kept for the pace; beyond, every other one is dropped.
  static constexpr size_t MAX_SAMPLES = 512;

  void record(int64_t bytes, Clock::time_point now);
  void erase();
  // Ends a line that a message left open.
  void close_line();

  std::mutex mutex_;
  std::FILE* err_;
  bool enabled_;
  bool drawn_ = false;
  // A message left its line unended: the line goes below it.
  bool line_open_ = false;
  bool finished_ = false;
  int columns_ = 0;
  int64_t total_;
  Clock::time_point start_;
  Clock::time_point last_taken_;
  bool restart_idle_ = false;
  // From the first reading on which the device had taken bytes.
  std::vector<Sample> samples_;
};

// Draws a Progress on a thread of its own, REDRAW_INTERVAL apart, from what
// read() says the device has taken, so that the line moves on while a
// device write blocks.  The thread takes no signals: a stop request still
// interrupts the converting thread's write.
class ProgressTicker {
 public:
  static constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(500);

  // terminal_fd: the terminal the line is drawn on, for its width (-1: none).
  ProgressTicker(Progress& progress, std::function<Sent()> read, int terminal_fd);
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;
  ~ProgressTicker() { stop(); }

  // Ends the thread; the line stays as last drawn.
  void stop();

 private:
  void run();
  void draw(Progress::Clock::time_point now);

  Progress& progress_;
  std::function<Sent()> read_;
  int terminal_fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

// The bytes of the stream that the lines after the two header lines of the
// file at path give with these settings: a conversion to a counter, without
// comment echoes.  -1 when the file cannot be read or a stop was requested.
// held_bytes, when given, gets the bytes of about the first held_lines
// command lines (those a resumed run does not send), to the end of the
// record that made the last of them.
int64_t measure_stream(const char* path, const Settings& settings, const volatile std::sig_atomic_t* stop_requests,
                       int64_t held_lines = 0, int64_t* held_bytes = nullptr);

}  // namespace kmf2pl
