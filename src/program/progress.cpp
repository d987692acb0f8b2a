#include "program/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "lines/line_reader.h"

namespace kmf2pl {
namespace {

std::string clock_text(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

Progress::Progress(std::FILE* err, bool enabled, int64_t total, Clock::time_point start)
    : err_(err), enabled_(enabled && total > 0), total_(total), start_(start), last_draw_(start) {}

std::string Progress::format(int64_t done, int64_t total, Clock::duration elapsed) {
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  const int64_t percent = total > 0 ? done * 100 / total : 0;
  std::string text = "kmf2pl: " + std::to_string(done) + " of " + std::to_string(total) + " records (" +
                     std::to_string(percent) + "%), " + clock_text(seconds) + " elapsed";
  if (done > 0 && done <= total) {
    const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() *
                         (total - done) / done / 1000;
    text += ", " + clock_text(left) + " left";
  }
  return text;
}

void Progress::update(int64_t done, Clock::time_point now) {
  if (!enabled_ || (drawn_ && now - last_draw_ < REDRAW_INTERVAL)) return;
  last_draw_ = now;
  drawn_ = true;
  // Back to the line's start, the new text, and the rest of the old erased.
  std::fprintf(err_, "\r%s\033[K", format(done, total_, now - start_).c_str());
  std::fflush(err_);
}

void Progress::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
}

int64_t count_records(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  auto reader = std::make_unique<LineReader>(fd);
  std::string_view line;
  int64_t lines = 0;
  while (reader->next_line(line)) ++lines;
  ::close(fd);
  if (reader->read_failed()) return -1;
  return lines > 2 ? lines - 2 : 0;
}

}  // namespace kmf2pl
