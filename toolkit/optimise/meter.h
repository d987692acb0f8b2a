// The figures of a stream that the optimiser changes, and an estimate of the
// plotting time from them.  Characters are drawn inside their cells; their own
// pen motion is the same before and after and is left out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "pen_plotter.h"

namespace dxygl::optimise {

struct StreamFigures {
  int64_t lines = 0;
  int64_t bytes = 0;
  int64_t pen_changes = 0;  // "J" lines that take another pen
  int64_t lowerings = 0;    // how often the pen goes down (characters aside)
  double up_steps = 0;      // raised travel
  double down_steps = 0;    // lines and circles drawn
};

// A desk-top A3 pen plotter of this class: fibre-tip pens draw well at up to
// about 180 mm/s, the raised pen moves at the carriage's full speed, a pen
// change takes the carriage to the pen stock and back.
struct PlotterSpeeds {
  double down_mm_s = 180;
  double up_mm_s = 420;
  double pen_change_s = 3;
  double lowering_s = 0.1;  // lowering and raising the pen once
};

double estimated_seconds(const StreamFigures& figures, const PlotterSpeeds& speeds = {});

// Counts the figures of the lines it is given.
class StreamMeter : private PenEvents {
 public:
  StreamMeter() : plotter_(*this) {}
  void line(std::string_view text, bool terminated = true);
  // The same line already read (see PenPlotter::command).
  void command(const CommandLine& command, std::string_view text, bool terminated);
  const StreamFigures& figures() const { return figures_; }

 private:
  void pen_changed(int16_t from, int16_t to) override;
  void travelled(PenPoint from, PenPoint to) override;
  void lowered() override;
  void drew(PenPoint from, PenPoint to, const InkStyle&) override;
  void circled(const CommandLine& circle, const InkStyle&) override;

  PenPlotter plotter_;
  StreamFigures figures_;
};

// A StreamMeter fed bytes (lines cut anywhere) and working on a thread of
// its own, so that measuring what is written does not hold up the writing.
// The lines are metered one by one in the order given, as on the caller's
// thread: the figures are the very same.
class MeterThread {
 public:
  MeterThread();
  ~MeterThread();
  MeterThread(const MeterThread&) = delete;
  MeterThread& operator=(const MeterThread&) = delete;

  void bytes(std::string_view bytes);
  // What was given after the last CR LF is a last line without one.
  void finish();
  // The figures of all that was given, once it is metered.
  StreamFigures figures() const;

 private:
  void run();
  void meter(std::string_view bytes);
  // Hands what the caller gathered to the thread.
  void hand_over() const;
  void wait_until_metered(std::unique_lock<std::mutex>& lock) const;

  StreamMeter meter_;
  std::string partial_;  // a line not yet ended; the meter's thread's
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Given, gathered on the caller's thread so that the thread is woken for
  // large blocks, not for each run of a few lines.
  mutable std::string gathered_;
  mutable std::string incoming_;  // handed over, not yet taken up by the thread
  bool busy_ = false;     // the thread is metering what it took up
  bool stopping_ = false;
  std::thread thread_;  // last: started when the rest is ready
};

// The optimiser's account: the figures of the stream it read and of the one
// it wrote.
struct Savings {
  StreamFigures before;
  StreamFigures after;
};

// One line, e.g. "pen-up travel 8123.4 mm -> 2301.0 mm, pen changes 20 -> 8,
// bytes 12620 -> 9841, estimated time 0:03:12 -> 0:02:31".
std::string describe_savings(const Savings& savings, const PlotterSpeeds& speeds = {});

}  // namespace dxygl::optimise
