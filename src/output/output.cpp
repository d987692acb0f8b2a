#include "output/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace kmf2pl {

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

bool OutputChannel::open_device(const char* path) {
  // A device is opened as it is: never created, never truncated, and never
  // made the controlling terminal.
  fd_ = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  sink_ = Sink::device;
  termios settings;
  if (::isatty(fd_) && ::tcgetattr(fd_, &settings) == 0) {
    // Bytes go out unchanged: no line-end translation on the way.  Speed,
    // parity and handshake stay as the system (stty) has them.
    saved_terminal_ = settings;
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(fd_, TCSADRAIN, &settings) == 0) restore_terminal_ = true;
  }
  return true;
}

void OutputChannel::reset() {
  error_ = 0;
  writer_.forget_error();
  buffered_ = 0;
  active_ = buffer_.get();
  poison_buffers();
  sent_bytes_.store(0, std::memory_order_relaxed);
  sent_lines_.store(0, std::memory_order_relaxed);
}

OutputChannel::OpenStatus OutputChannel::open_output(OutputKind kind, const char* name,
                                                     const DevicePaths& devices, int input_fd) {
  reset();
  switch (kind) {
    case OUT_PRN:
      return open_device(devices.prn.c_str()) ? OpenStatus::ok : OpenStatus::device_failed;
    case OUT_AUX:
      return open_device(devices.aux.c_str()) ? OpenStatus::ok : OpenStatus::device_failed;
    case OUT_NUL:
      sink_ = Sink::discard;
      return OpenStatus::ok;
    case OUT_FILE:
      break;
  }
  struct stat target;
  if (::stat(name, &target) == 0) {
    if (S_ISCHR(target.st_mode)) {
      return open_device(name) ? OpenStatus::ok : OpenStatus::device_failed;
    }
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
  reset();
  sink_ = Sink::memory;
  memory_ = &sink;
}

void OutputChannel::open_counter() {
  reset();
  sink_ = Sink::count;
}

bool OutputChannel::abandoning() const { return *stop_requests_ >= 2; }

void OutputChannel::write_all(const char* data, size_t size) {
  if (!failed()) error_ = write_fully(fd_, data, size, *stop_requests_);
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

void OutputChannel::emit_string(std::string_view bytes) {
  if (failed() || stopped()) return;
  switch (sink_) {
    case Sink::discard:
      return;
    case Sink::count:
      count_sent(bytes.size(), 0);
      return;
    case Sink::memory:
      memory_->append(bytes);
      return;
    case Sink::device:
      // Each line reaches the device before the next one is begun; on a
      // terminal, wait until it has been transmitted.
      write_all(bytes.data(), bytes.size());
      if (error_ == 0 && restore_terminal_) {
        while (::tcdrain(fd_) != 0) {
          if (errno != EINTR || abandoning()) {
            error_ = errno;
            break;
          }
        }
      }
      // A device is sent one command line at a time.
      if (error_ == 0) count_sent(bytes.size(), 1);
      return;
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
      return;
  }
}

void OutputChannel::send_lent(size_t size) {
  // A line assembled at the buffer's start for a device, memory or nowhere.
  emit_string(std::string_view(active_, size));
}

bool OutputChannel::close_output() {
  if (sink_ == Sink::file) flush();
  writer_.stop();
  if (fd_ >= 0) {
    if (restore_terminal_) ::tcsetattr(fd_, abandoning() ? TCSANOW : TCSADRAIN, &saved_terminal_);
    restore_terminal_ = false;
    if (::close(fd_) != 0 && !failed() && errno != EINTR) error_ = errno;
    fd_ = -1;
  }
  sink_ = Sink::discard;
  memory_ = nullptr;
  return !failed();
}

}  // namespace kmf2pl
