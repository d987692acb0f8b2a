#include "output/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "output/stream_lines.h"

namespace kmf2pl {
namespace {

constexpr std::string_view NOT_SERIAL = "is not a serial device";

}  // namespace

OutputKind output_kind_named(std::string_view name) {
  if (name == "PRN") return OUT_PRN;
  if (name == "AUX") return OUT_AUX;
  if (name == "NUL") return OUT_NUL;
  return OUT_FILE;
}

OutputChannel::OutputChannel()
    : buffer_(std::make_unique_for_overwrite<char[]>(FILE_BUFFERS * FILE_BUFFER_SIZE)), active_(buffer_.get()) {
  poison_buffers();
}

OutputChannel::~OutputChannel() {
  if (fd_ >= 0) close_output();
  unpoison_bytes(buffer_.get(), FILE_BUFFERS * FILE_BUFFER_SIZE);
}

namespace {

// Whether name lies in the system's device folder, where only devices
// belong (but for the shared-memory folder, which holds files).
bool names_missing_device(const char* name) {
  const std::string_view path(name);
  return path.starts_with("/dev/") && !path.starts_with("/dev/shm/");
}

}  // namespace

OutputChannel::OpenStatus OutputChannel::open_device(const char* path) {
  // A device is opened as it is: never created, never truncated, and never
  // made the controlling terminal.  The query mode reads the answers too.
  const int access = handshake_.mode == Handshake::query ? O_RDWR : O_WRONLY;
  fd_ = ::open(path, access | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return OpenStatus::device_failed;
  }
  const OpenStatus status = set_line(path);
  if (status != OpenStatus::ok) {
    ::close(fd_);
    fd_ = -1;
    return status;
  }
  sink_ = Sink::device;
  device_ = true;
  return OpenStatus::ok;
}

OutputChannel::OpenStatus OutputChannel::set_line(const char* path) {
  termios saved;
  if (!::isatty(fd_) || ::tcgetattr(fd_, &saved) != 0) {
    return handshake_.mode == Handshake::none ? OpenStatus::ok : refuse_handshake(OpenStatus::not_serial, path, NOT_SERIAL);
  }
  // Bytes go out unchanged: no line-end translation on the way.  Speed and
  // parity stay as the system (stty) has them, and so does the handshake
  // unless one is asked for.
  const termios settings = line_settings_for(saved, handshake_.mode);
  if (::tcsetattr(fd_, TCSADRAIN, &settings) != 0) {
    if (handshake_.mode == Handshake::none) return OpenStatus::ok;
    return refuse_handshake(OpenStatus::handshake_refused, path, std::string("would not take the line settings (") + std::strerror(errno) + ")");
  }
  saved_terminal_ = saved;
  restore_terminal_ = true;
  termios taken;
  if (::tcgetattr(fd_, &taken) != 0 || !keeps_handshake(taken, handshake_.mode)) {
    ::tcsetattr(fd_, TCSANOW, &saved_terminal_);
    restore_terminal_ = false;
    return refuse_handshake(OpenStatus::handshake_refused, path, "does not keep the settings this handshake needs");
  }
  if (handshake_.mode == Handshake::query) {
    // Whatever the plotter sent before this run is no answer to it.
    ::tcflush(fd_, TCIFLUSH);
    pacer_ = std::make_unique<QueryPacer>(fd_, handshake_, path);
  }
  return OpenStatus::ok;
}

OutputChannel::OpenStatus OutputChannel::refuse_handshake(OpenStatus status, std::string_view name,
                                                          std::string_view why) {
  fault_ = "kmf2pl: --handshake=" + std::string(handshake_name(handshake_.mode)) + ": " + std::string(name) + " " +
           std::string(why) + "\n";
  return status;
}

OutputChannel::OpenStatus OutputChannel::open_output(OutputKind kind, const char* name,
                                                     const DevicePaths& devices, int input_fd) {
  forget_stream();
  switch (kind) {
    case OUT_PRN:
      return open_device(devices.prn.c_str());
    case OUT_AUX:
      return open_device(devices.aux.c_str());
    case OUT_NUL:
      if (handshake_.mode != Handshake::none) return refuse_handshake(OpenStatus::not_serial, "NUL", NOT_SERIAL);
      sink_ = Sink::discard;
      return OpenStatus::ok;
    case OUT_FILE:
      break;
  }
  struct stat target;
  if (::stat(name, &target) == 0) {
    if (S_ISCHR(target.st_mode)) return open_device(name);
    // Opening the input as output would truncate it before it is read.
    struct stat input;
    if (input_fd >= 0 && ::fstat(input_fd, &input) == 0 && input.st_dev == target.st_dev &&
        input.st_ino == target.st_ino) {
      return OpenStatus::same_as_input;
    }
  } else if (names_missing_device(name)) {
    // A device that is not plugged in: as root, creating a regular file
    // in its place would pass the plot off as sent.
    error_ = ENOENT;
    return OpenStatus::device_failed;
  }
  // Neither created nor truncated when it cannot be plotted on.
  if (handshake_.mode != Handshake::none) return refuse_handshake(OpenStatus::not_serial, name, NOT_SERIAL);
  fd_ = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return OpenStatus::failed;
  }
  sink_ = Sink::file;
  // Only a regular file is written in the background: a pipe or socket may
  // block, and its writes stay where a stop request can interrupt them.
  struct stat opened;
  if (::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode)) writer_.start(fd_);
  const long page = ::sysconf(_SC_PAGESIZE);
  write_grain_ = page > 0 && static_cast<size_t>(page) <= FILE_BUFFER_SIZE / 4 ? static_cast<size_t>(page) : 4096;
  return OpenStatus::ok;
}

void OutputChannel::open_capture(std::string& sink) {
  forget_stream();
  sink_ = Sink::memory;
  memory_ = &sink;
}

void OutputChannel::open_counter() {
  forget_stream();
  sink_ = Sink::count;
}

void OutputChannel::forget_stream() {
  error_ = 0;
  writer_.forget_error();
  buffered_ = 0;
  active_ = buffer_.get();
  device_ = false;
  cut_off_ = false;
  lines_ = 0;
  dropped_lines_ = 0;
  last_written_ = 0;
  held_.reset();
  pacer_.reset();
  fault_.clear();
  poison_buffers();
  sent_bytes_.store(0, std::memory_order_relaxed);
  sent_lines_.store(0, std::memory_order_relaxed);
}

void OutputChannel::hold_back(int64_t lines, int32_t first_holder) {
  held_ = std::make_unique<HeldBack>(HeldBack{sink_, ResumeState(first_holder)});
  hold_until_ = lines;
  sink_ = Sink::held_back;
}

bool OutputChannel::abandoning() const { return *stop_requests_ >= 2; }

void OutputChannel::write_all(const char* data, size_t size) {
  size_t written = 0;
  if (!failed()) error_ = write_fully(fd_, data, size, *stop_requests_, &written);
  if (failed()) {
    // The lines whose end is not written no longer count as sent.
    dropped_lines_ += count_line_ends(data + written, size - written, written != 0 ? data[written - 1] : last_written_);
  }
  if (size != 0) last_written_ = data[size - 1];
}

void OutputChannel::flush() {
  if (writer_.running()) {
    if (buffered_ != 0) writer_.submit(active_, buffered_);
    writer_.wait_until(0);
  } else if (buffered_ != 0) {
    write_all(active_, buffered_);
  }
  buffered_ = 0;
  poison_free_room();
}

void OutputChannel::make_room() {
  if (sink_ == Sink::held_back) {
    pass_window();
    return;
  }
  if (sink_ != Sink::file) return;
  // Whole pages only, so that every write but the last starts and ends on
  // a page boundary of the file: the system copies them into its cache
  // without piecing pages together, a quarter less of its time.  The few
  // bytes left over move to the buffer's start.
  const size_t whole = buffered_ - buffered_ % write_grain_;
  if (whole == 0) return;
  buffered_ -= whole;
  if (writer_.running()) {
    // The next buffer takes over once the writer is done with it.
    writer_.submit(active_, whole);
    writer_.wait_until(FILE_BUFFERS - 1);
    char* next = active_ + FILE_BUFFER_SIZE;
    if (next == buffer_.get() + FILE_BUFFERS * FILE_BUFFER_SIZE) next = buffer_.get();
    unpoison_bytes(next, buffered_);
    std::memcpy(next, active_ + whole, buffered_);
    active_ = next;
    poison_free_room();
    return;
  }
  write_all(active_, whole);
  std::memmove(active_, active_ + whole, buffered_);
  poison_free_room();
}

bool OutputChannel::send_to_device(const char* data, size_t size) {
  // Each line reaches the device before the next one is begun; on a
  // terminal, wait until it has been transmitted.
  size_t written = 0;
  error_ = pacer_ != nullptr ? pacer_->send(data, size, *stop_requests_, written)
                             : write_fully(fd_, data, size, *stop_requests_, &written);
  if (error_ != 0) {
    cut_off_ = cut_off_ || written != 0;
    return false;
  }
  if (!restore_terminal_) return true;
  for (;;) {
    // A second request that came before the wait began ends it as one
    // that comes during it would.
    if (abandoning()) {
      error_ = EINTR;
    } else if (::tcdrain(fd_) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      return true;
    }
    // Perhaps not all transmitted, and what is not will be discarded.
    cut_off_ = true;
    return false;
  }
}

bool OutputChannel::send(std::string_view bytes) {
  if (failed()) return false;
  switch (sink_) {
    case Sink::discard:
    case Sink::held_back:
      return true;
    case Sink::count:
      count_sent(bytes.size(), 0);
      return true;
    case Sink::memory:
      memory_->append(bytes);
      return true;
    case Sink::device:
      return send_to_device(bytes.data(), bytes.size());
    case Sink::file:
      if (bytes.size() > FILE_BUFFER_SIZE - buffered_) make_room();
      if (bytes.size() > FILE_BUFFER_SIZE - buffered_) {
        flush();
        write_all(bytes.data(), bytes.size());
      } else {
        unpoison_bytes(active_ + buffered_, bytes.size());
        std::memcpy(active_ + buffered_, bytes.data(), bytes.size());
        buffered_ += bytes.size();
      }
      return !failed();
  }
  return false;
}

void OutputChannel::send_lines(const char* data, size_t size, int64_t lines) {
  if (!send(std::string_view(data, size))) return;
  lines_ += lines;
  if (sink_ == Sink::device) count_sent(size, lines);
}

void OutputChannel::pass_window() {
  held_->state.pass(active_, active_ + buffered_);
  buffered_ = 0;
}

void OutputChannel::hold_back_commit(size_t size, int64_t lines, bool any_kind) {
  // After a stop request the stream is not resumed: nothing is sent.
  if (stopped()) return;
  char* const data = active_ + buffered_;
  const int64_t to_hold = hold_until_ - lines_;
  if (lines <= to_hold) {
    if (any_kind) held_->state.note(data, size, lines);
    hold(size, lines);
    return;
  }
  const size_t held_size = size_of_lines(data, size, to_hold);
  if (any_kind && to_hold != 0) held_->state.note(data, held_size, to_hold);
  buffered_ += held_size;
  lines_ += to_hold;
  resume_sending(data + held_size, size - held_size, lines - to_hold);
}

void OutputChannel::resume_sending(const char* rest, size_t size, int64_t lines) {
  const std::string preamble = held_->state.preamble(active_, active_ + buffered_);
  // The rest lies in the window, which the output's buffer takes over.
  const std::string stream(rest, size);
  sink_ = held_->target;
  held_.reset();
  buffered_ = 0;
  active_ = buffer_.get();
  // Line by line, so that a device takes each before the next, as it
  // takes the stream's.
  for_each_line(preamble.data(), preamble.data() + preamble.size(), [this](std::string_view line) {
    emit_string(std::string(line) + "\r\n");
  });
  if (!stopped()) send_lines(stream.data(), stream.size(), lines);
}

void OutputChannel::lift_pen() {
  static constexpr std::string_view LIFT = "R0,0\r\n";
  if (sink_ == Sink::held_back || failed() || abandoning()) return;
  send(LIFT);
}

bool OutputChannel::close_output() {
  if (sink_ == Sink::file) flush();
  writer_.stop();
  if (fd_ >= 0) {
    // Abandoned, or the plotter stopped answering: what the device has not
    // taken is discarded, so that neither restoring the settings nor
    // closing waits for it.
    if (restore_terminal_ && discarding()) ::tcflush(fd_, TCOFLUSH);
    if (restore_terminal_) ::tcsetattr(fd_, discarding() ? TCSANOW : TCSADRAIN, &saved_terminal_);
    restore_terminal_ = false;
    if (::close(fd_) != 0 && !failed() && errno != EINTR) error_ = errno;
    fd_ = -1;
  }
  sink_ = Sink::discard;
  device_ = false;
  held_.reset();
  memory_ = nullptr;
  return !failed();
}

}  // namespace kmf2pl
