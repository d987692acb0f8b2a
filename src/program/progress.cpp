#include "program/progress.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>

#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "lines/line_reader.h"
#include "records/tokenizer.h"
#include "program/run.h"

namespace kmf2pl {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string clock_text(Progress::Clock::duration time) {
  const int64_t s = duration_cast<seconds>(time).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

// a * b / c for non-negative a, b and a positive c, without overflow on
// the way (a plot's milliseconds times its bytes may pass 2^63); saturated
// where the result itself does not fit.
int64_t scale(int64_t a, int64_t b, int64_t c) {
  int64_t product;
  if (!__builtin_mul_overflow(a, b, &product)) return product / c;
  int64_t whole, part;
  if (__builtin_mul_overflow(b / c, a, &whole) || __builtin_mul_overflow(b % c, a, &part)) return INT64_MAX;
  return whole + part / c;
}

}  // namespace

Progress::Progress(std::FILE* err, bool enabled, int64_t total_bytes, Clock::time_point start)
    : err_(err), enabled_(enabled && total_bytes >= 0), total_(total_bytes), start_(start), last_taken_(start) {}

void Progress::skip(int64_t skipped_bytes, int64_t preamble_bytes) {
  std::unique_lock lock(mutex_);
  total_ = std::max<int64_t>(0, total_ - skipped_bytes) + preamble_bytes;
  // Converting up to the resume point sends nothing, and is no stall.
  restart_idle_ = true;
}

void Progress::set_columns(int columns) {
  std::unique_lock lock(mutex_);
  columns_ = columns;
}

void Progress::record(int64_t bytes, Clock::time_point now) {
  const int64_t before = samples_.empty() ? 0 : samples_.back().bytes;
  if (restart_idle_ || bytes != before) last_taken_ = now;
  restart_idle_ = false;
  if (bytes == 0 && samples_.empty()) return;
  if (samples_.size() == MAX_SAMPLES) {
    // Every other sample goes, the first and the last stay: the pace is
    // taken over half the time since the first bytes, and needs a sample
    // near its middle, not every one.
    size_t kept = 1;
    for (size_t i = 2; i < samples_.size(); i += 2) samples_[kept++] = samples_[i];
    samples_.resize(kept);
  }
  samples_.push_back({now, bytes});
}

std::optional<Progress::Clock::duration> Progress::time_left() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& last = samples_.back();
  if (last.bytes >= total_) return Clock::duration::zero();
  // The pace over the latter half of the time since the device first took
  // bytes: what a device's queue swallowed at the start falls out of it at
  // once, and a change of pace shows within the plot's own time scale.
  const auto middle = samples_.front().time + (last.time - samples_.front().time) / 2;
  const auto after = std::upper_bound(samples_.begin(), samples_.end(), middle,
                                      [](Clock::time_point t, const Sample& s) { return t < s.time; });
  const Sample& from = *(after - 1);
  const int64_t taken = last.bytes - from.bytes;
  if (taken <= 0) return std::nullopt;
  const int64_t span = duration_cast<milliseconds>(last.time - from.time).count();
  return milliseconds(scale(span, total_ - last.bytes, taken));
}

std::string Progress::format(const Reading& r) {
  const int64_t percent = r.total > 0 ? std::min<int64_t>(r.sent, r.total) * 100 / r.total : 100;
  const std::string share = std::to_string(r.sent) + " of " + std::to_string(r.total) + " bytes sent (" +
                            std::to_string(percent) + "%)";
  if (r.idle >= STALL) {
    // First, so that a narrow terminal cuts the numbers, not the news.
    return "kmf2pl: waiting for the plotter: nothing taken for " +
           std::to_string(duration_cast<seconds>(r.idle).count()) + " s; " + share;
  }
  std::string text = "kmf2pl: " + share + ", " + clock_text(r.elapsed) + " elapsed";
  // Rounded up: the last second of a plot is not "0:00:00 left".
  if (r.left) text += ", " + clock_text(std::chrono::ceil<seconds>(*r.left)) + " left";
  return text;
}

std::string Progress::summary(Sent sent, Clock::duration elapsed) {
  return "kmf2pl: sent " + std::to_string(sent.bytes) + " bytes (" + std::to_string(sent.lines) +
         " command lines) in " + clock_text(elapsed);
}

void Progress::observe(Sent sent, Clock::time_point now) {
  std::unique_lock lock(mutex_);
  if (!enabled_ || finished_) return;
  record(sent.bytes, now);
  std::string text = format({sent.bytes, total_, now - start_, time_left(), now - last_taken_});
  // One column short of the width: a line that fills the last column
  // makes some terminals wrap at once.
  if (columns_ > 1 && text.size() >= static_cast<size_t>(columns_)) text.resize(static_cast<size_t>(columns_ - 1));
  close_line();
  // Back to the line's start, the new text, and the rest of the old erased.
  std::fprintf(err_, "\r%s\033[K", text.c_str());
  std::fflush(err_);
  drawn_ = true;
}

void Progress::erase() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
}

void Progress::close_line() {
  if (!line_open_) return;
  std::fputc('\n', err_);
  line_open_ = false;
}

void Progress::message(std::string_view text) {
  std::unique_lock lock(mutex_);
  erase();
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
  if (!text.empty()) line_open_ = text.back() != '\n';
}

void Progress::finish(Sent sent, Clock::time_point now) {
  std::unique_lock lock(mutex_);
  if (!enabled_ || finished_) return;
  erase();
  close_line();
  finished_ = true;
  std::fprintf(err_, "%s\n", summary(sent, now - start_).c_str());
  std::fflush(err_);
}

ProgressTicker::ProgressTicker(Progress& progress, std::function<Sent()> read, int terminal_fd)
    : progress_(progress), read_(std::move(read)), terminal_fd_(terminal_fd) {
  // The first drawing comes before the first byte goes out, so that it
  // shows none sent; a device's queue takes its fill in the first moment.
  draw(progress_.start());
  // The thread takes no signals: they reach the converting thread, whose
  // device writes they interrupt.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  if (::pthread_sigmask(SIG_SETMASK, &all, &saved) != 0) return;
  try {
    thread_ = std::thread(&ProgressTicker::run, this);
  } catch (const std::system_error&) {
    // No thread: the line stays as first drawn.
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void ProgressTicker::draw(Progress::Clock::time_point now) {
  winsize size{};
  if (terminal_fd_ >= 0 && ::ioctl(terminal_fd_, TIOCGWINSZ, &size) == 0) progress_.set_columns(size.ws_col);
  progress_.observe(read_(), now);
}

void ProgressTicker::stop() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    quit_ = true;
    wake_.notify_one();
  }
  thread_.join();
}

void ProgressTicker::run() {
  std::unique_lock lock(mutex_);
  auto next = progress_.start();
  for (;;) {
    // Every REDRAW_INTERVAL; after a drawing that took longer (standard
    // error held up), the next one an interval on, not a burst to catch up.
    next = std::max(next + REDRAW_INTERVAL, Progress::Clock::now());
    if (wake_.wait_until(lock, next, [this] { return quit_; })) return;
    lock.unlock();
    draw(Progress::Clock::now());
    lock.lock();
  }
}

int64_t measure_stream(const char* path, const Settings& settings, const volatile std::sig_atomic_t* stop_requests,
                       int64_t held_lines, int64_t* held_bytes) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  auto reader = std::make_unique<LineReader>(fd);
  auto cx = std::make_unique<Conversion>();
  cx->settings = settings;
  cx->out.open_counter();
  std::string_view line;
  int32_t line_number = 2;
  // The header line, and a second line that need not be there.
  bool whole = reader->next_line(line) && (reader->next_line(line), true);
  if (whole && held_bytes != nullptr) {
    while (cx->out.lines_committed() < held_lines && reader->next_line(line)) {
      if (split_padded_record(line, cx->record)) dispatch_command(*cx, cx->record);
    }
    *held_bytes = cx->out.sent().bytes;
  }
  whole = whole && convert_lines(*cx, *reader, nullptr, line_number, stop_requests);
  ::close(fd);
  if (!whole || reader->read_failed()) return -1;
  return cx->out.sent().bytes;
}

}  // namespace kmf2pl
