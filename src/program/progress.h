// A single progress line on standard error while a plot goes to a device,
// redrawn in place and erased before any other message.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kmf2pl {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows nothing unless enabled; total is the number of records to come.
  Progress(std::FILE* err, bool enabled, int64_t total, Clock::time_point start = Clock::now());

  // After each record: redraws the line when REDRAW_INTERVAL has passed.
  // Costs nothing while disabled (no clock is read).
  void update(int64_t done) {
    if (enabled_) update(done, Clock::now());
  }
  void update(int64_t done, Clock::time_point now);
  // Erases the line, so that a message can take its place.
  void clear();

  bool enabled() const { return enabled_; }

  // "kmf2pl: 120 of 480 records (25%), 0:00:10 elapsed, 0:00:30 left"
  static std::string format(int64_t done, int64_t total, Clock::duration elapsed);

 private:
  static constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

  std::FILE* err_;
  bool enabled_;
  bool drawn_ = false;
  int64_t total_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};

// Counts the lines the record loop will read from the file at path after
// its two header lines, as a total for the progress line; -1 when it cannot.
int64_t count_records(const char* path);

}  // namespace kmf2pl
