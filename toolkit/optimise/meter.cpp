/*
 * Adds up what a stream costs a plotter: lines, bytes, pen changes, lowerings and the distance
 * covered with the pen up and down, from which a time is estimated. StreamMeter passes lines to
 * its plotter and counts the events that come back. MeterThread does this beside the writer: bytes
 * gather on the caller's side, move to incoming_ under the mutex, and are taken from there by the
 * thread, which cuts them into lines. Call finish() after the last bytes, since a final line
 * without CR LF is metered only there.
 */
#include "meter.h"

#include <cmath>
#include <cstdio>

namespace dxygl::optimise {
namespace {

double distance(PenPoint a, PenPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// h:mm:ss of a time in seconds, rounded to the second.
std::string clock_time(double seconds) {
  // 3725.4 seconds become 3725 and print as 1:02:05.
  const auto total = static_cast<long long>(std::llround(seconds));
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

// Distances are divided by constant speeds, with no allowance for acceleration; neither speed may
// be 0.
double estimated_seconds(const StreamFigures& f, const PlotterSpeeds& speeds) {
  return f.down_steps * MM_PER_STEP / speeds.down_mm_s + f.up_steps * MM_PER_STEP / speeds.up_mm_s +
         static_cast<double>(f.pen_changes) * speeds.pen_change_s +
         static_cast<double>(f.lowerings) * speeds.lowering_s;
}

void StreamMeter::line(std::string_view text, bool terminated) {
  ++figures_.lines;
  // text comes without its CR LF, hence the 2.
  figures_.bytes += static_cast<int64_t>(text.size()) + (terminated ? 2 : 0);
  plotter_.line(text, terminated);
}

// Counts as line() does, for a caller that has already parsed the line.
void StreamMeter::command(const CommandLine& command, std::string_view text, bool terminated) {
  ++figures_.lines;
  figures_.bytes += static_cast<int64_t>(text.size()) + (terminated ? 2 : 0);
  plotter_.command(command, text);
}

void StreamMeter::pen_changed(int16_t, int16_t) { ++figures_.pen_changes; }
void StreamMeter::travelled(PenPoint from, PenPoint to) { figures_.up_steps += distance(from, to); }
void StreamMeter::lowered() { ++figures_.lowerings; }
void StreamMeter::drew(PenPoint from, PenPoint to, const InkStyle&) { figures_.down_steps += distance(from, to); }

void StreamMeter::circled(const CommandLine& circle, const InkStyle&) {
  // The chords are of one length: 2 r sin(sweep / 2 chords) each.
  const CircleChords chords(circle.numbers.data(), circle.numbers.size());
  // With radius 100 and a full turn in 72 chords, each is 200 sin(2.5°) = 8.72 steps, together
  // about 628. abs() keeps a negative radius or sweep from shortening the total.
  figures_.down_steps += chords.chords() * 2 * std::abs(chords.radius()) *
                         std::abs(std::sin(chords.sweep_radians() / (2 * chords.chords())));
}

namespace {
// What the writer may run ahead of the meter, so that a meter that falls
// behind does not hold a copy of the whole output.
constexpr size_t METER_QUEUE_BYTES = size_t{32} << 20;
// Handed over in blocks of about this size.
constexpr size_t METER_BLOCK_BYTES = size_t{256} << 10;
}  // namespace

// The thread may run before the constructor ends, so the members it uses must be declared ahead of
// thread_.
MeterThread::MeterThread() : thread_([this] { run(); }) {}

// run() returns only once the queue is empty, so blocks already handed over are still metered
// before the join.
MeterThread::~MeterThread() {
  hand_over();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

// gathered_ is used without the lock, so bytes(), finish() and figures() belong to one thread.
void MeterThread::bytes(std::string_view bytes) {
  gathered_ += bytes;
  if (gathered_.size() >= METER_BLOCK_BYTES) hand_over();
}

void MeterThread::hand_over() const {
  if (gathered_.empty()) return;
  std::unique_lock lock(mutex_);
  // Makes the writer wait while the queue is full. The test comes before the append, so the queue
  // can pass the limit by one block.
  changed_.wait(lock, [&] { return incoming_.size() < METER_QUEUE_BYTES; });
  const bool was_empty = incoming_.empty();
  incoming_ += gathered_;
  gathered_.clear();
  // The thread sleeps only on an empty queue, so adding to one that already holds bytes needs no
  // wake-up.
  if (was_empty) changed_.notify_all();
}

void MeterThread::run() {
  std::string block;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Cleared under the same lock that guards the queue, so a waiter cannot see the queue empty
      // and the last block still unfinished without being woken later.
      busy_ = false;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !incoming_.empty() || stopping_; });
      // Waking with nothing queued means stopping_ is set.
      if (incoming_.empty()) return;
      // Takes the whole queue at once and leaves the emptied block's storage for the writer to
      // fill.
      block.swap(incoming_);
      busy_ = true;
      changed_.notify_all();
    }
    // Runs without the lock, so the writer can go on queueing meanwhile.
    meter(block);
    block.clear();
  }
}

// Whole lines to the meter; the start of one not yet ended kept.
void MeterThread::meter(std::string_view bytes) {
  if (!partial_.empty()) {
    // A block can end between CR and LF. With "M1,2\r" kept and "\nH\r\n" arriving, the CR is
    // dropped from the kept text, one byte is skipped and "M1,2" is metered.
    const size_t end = (partial_.back() == '\r' && !bytes.empty() && bytes[0] == '\n') ? 0 : bytes.find("\r\n");
    if (end == std::string_view::npos) {
      partial_ += bytes;
      return;
    }
    if (end == 0 && partial_.back() == '\r') {
      partial_.pop_back();
      bytes.remove_prefix(1);
    } else {
      partial_ += bytes.substr(0, end);
      bytes.remove_prefix(end + 2);
    }
    meter_.line(partial_);
    partial_.clear();
  }
  for (size_t end = bytes.find("\r\n"); end != std::string_view::npos; end = bytes.find("\r\n")) {
    meter_.line(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  // Copied, because the caller clears the block afterwards.
  partial_ = bytes;
}

// An empty queue is not enough: the thread may still be metering the block it took.
void MeterThread::wait_until_metered(std::unique_lock<std::mutex>& lock) const {
  changed_.wait(lock, [&] { return incoming_.empty() && !busy_; });
}

void MeterThread::finish() {
  hand_over();
  std::unique_lock lock(mutex_);
  wait_until_metered(lock);
  // The thread waits for more: the meter is this thread's now.
  if (!partial_.empty()) meter_.line(partial_, false);
  partial_.clear();
}

// Hands over first, so the figures cover every line completed so far; the start of an unfinished
// one is not counted.
StreamFigures MeterThread::figures() const {
  hand_over();
  std::unique_lock lock(mutex_);
  wait_until_metered(lock);
  return meter_.figures();
}

std::string describe_savings(const Savings& s, const PlotterSpeeds& speeds) {
  char text[320];
  std::snprintf(text, sizeof text,
                "pen-up travel %.1f mm -> %.1f mm, pen changes %lld -> %lld, bytes %lld -> %lld, "
                "estimated time %s -> %s",
                s.before.up_steps * MM_PER_STEP, s.after.up_steps * MM_PER_STEP,
                static_cast<long long>(s.before.pen_changes), static_cast<long long>(s.after.pen_changes),
                static_cast<long long>(s.before.bytes), static_cast<long long>(s.after.bytes),
                clock_time(estimated_seconds(s.before, speeds)).c_str(),
                clock_time(estimated_seconds(s.after, speeds)).c_str());
  return text;
}

}  // namespace dxygl::optimise
