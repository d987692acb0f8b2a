/*
 * Puts the plotter stream through the optimiser into a temporary file and lets a user stop the
 * wait. open() makes the file and then the optimiser, which is given this object to write to;
 * write() gathers the bytes in blocks, and finish() drains both and rewinds the file for reading.
 * The first write error is kept in failure_, later bytes are dropped, and finish() reports it.
 * StopWatch can run a thread beside the work that prints a message and ends the process on a stop
 * request; its claimed flag keeps the message from being printed twice.
 */
#include "program/optimised.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "program/run.h"
#include "program/where_stopped.h"

namespace kmf2pl {
namespace {

// Written to the file, and read from a saved stream, in blocks of this size.
constexpr size_t FILE_BLOCK = 1 << 20;
constexpr std::string_view INTERRUPTED = "kmf2pl: interrupted.\n";
constexpr std::chrono::milliseconds STOP_POLL{50};

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A file in folder that has no name, so that nothing but this process can
// open it and it goes when the process does, however it ends.
int nameless_file(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // EOPNOTSUPP, EISDIR or EINVAL: a file system or kernel without it.
  if (fd >= 0 || errno == ENOENT || errno == EACCES || errno == ENOSPC || errno == EDQUOT) return fd;
#endif
  // mkostemp writes the name it chose over the X's, so path must be a string of its own. Unlinking
  // at once leaves the descriptor as the way to the file.
  std::string path = folder + "/kmf2pl-XXXXXX";
  const int made = ::mkostemp(path.data(), O_CLOEXEC);
  if (made >= 0) ::unlink(path.c_str());
  return made;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string optimise_option_text(const OptimiseSettings& settings) {
  return settings.mode == OptimiseMode::pens ? "--optimize=pens" : "--optimize";
}

OptimisedStream::~OptimisedStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool OptimisedStream::open(const RunEnvironment& env, const OptimiseSettings& settings, int32_t first_holder) {
  if (env.make_optimiser == nullptr) {
    std::fprintf(env.err, "kmf2pl: %s: this program has no optimiser\n", optimise_option_text(settings).c_str());
    return false;
  }
  folder_ = temporary_folder();
  fd_ = nameless_file(folder_);
  if (fd_ < 0) {
    std::fprintf(env.err, "kmf2pl: %s: cannot make a temporary file in %s (%s)\n",
                 optimise_option_text(settings).c_str(), folder_.c_str(), std::strerror(errno));
    return false;
  }
  buffer_.reserve(FILE_BLOCK);
  optimiser_ = env.make_optimiser(settings, first_holder, *this);
  return true;
}

void OptimisedStream::write(std::string_view bytes) {
  if (!failure_.empty()) return;
  // Bytes that would not fit push the buffer out first, which keeps the order: 1000000 held and
  // 100000 new exceed 1048576. After this a piece of a full block or more finds the buffer empty
  // and can go straight to the file.
  if (buffer_.size() + bytes.size() > FILE_BLOCK && !flush()) return;
  if (bytes.size() >= FILE_BLOCK) {
    if (!write_all(fd_, bytes)) failure_ = std::strerror(errno);
    return;
  }
  buffer_ += bytes;
}

bool OptimisedStream::flush() {
  if (!write_all(fd_, buffer_)) failure_ = std::strerror(errno);
  buffer_.clear();
  return failure_.empty();
}

bool OptimisedStream::finish(std::FILE* err) {
  // The order matters: what the optimiser writes while finishing goes through write(), so flush()
  // has to come last.
  if (!optimiser_->finish() || !failure_.empty() || !flush()) {
    report(err);
    return false;
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    failure_ = std::strerror(errno);
    report(err);
    return false;
  }
  return true;
}

void OptimisedStream::report(std::FILE* err) const {
  if (!failure_.empty()) {
    std::fprintf(err, "kmf2pl: writing the optimised stream to a temporary file in %s failed (%s)\n",
                 folder_.c_str(), failure_.c_str());
  } else {
    std::fprintf(err, "kmf2pl: %s\n", optimiser_->error().c_str());
  }
}

OptimisedStream::Reading OptimisedStream::take_file(int fd, const volatile std::sig_atomic_t* stop_requests) {
  std::string block(FILE_BLOCK, '\0');
  Reading reading;
  for (off_t offset = 0;;) {
    if (stop_requests != nullptr && *stop_requests != 0) {
      reading.stopped = true;
      return reading;
    }
    // pread takes its own offset and leaves the descriptor's position alone, so fd must be a
    // seekable file.
    const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reading.error = errno;
      return reading;
    }
    if (got == 0) break;
    offset += got;
    // A refusal by feed() returns without setting taken, stopped or error, which tells it apart
    // from a stop or a read error.
    if (!feed(std::string_view(block.data(), static_cast<size_t>(got)))) return reading;
  }
  reading.taken = true;
  return reading;
}

std::string stopped_before_sending(const CommandLine& command, const char* program,
                                   std::span<const char* const> carried) {
  // Nothing has been sent yet, so the place to go on from is where this run was to begin: N of
  // --resume=N, or 0.
  const StopPoint point{command.options.resume_after.value_or(0), std::nullopt};
  return std::string(INTERRUPTED) + where_stopped(point, program, command.arguments[0], carried);
}

struct StopWatch::Watch {
  std::atomic<bool> claimed{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::condition_variable ended;
  std::thread thread;
};

StopWatch::StopWatch(const RunEnvironment& env, std::string message) : err_(env.err), message_(std::move(message)) {
  if (!env.exit_at_stop_while_optimising || env.stop_requests == nullptr) return;
  watch_ = std::make_unique<Watch>();
  Watch& w = *watch_;
  const volatile std::sig_atomic_t* stop_requests = env.stop_requests;
  // The thread uses the Watch and this object by reference, so both must stay in place until the
  // destructor has joined it.
  w.thread = thread_without_signals([&w, stop_requests, this] {
    std::unique_lock<std::mutex> lock(w.mutex);
    // Looked at every STOP_POLL: the handler can only count, and a person
    // who pressed Ctrl-C does not notice the wait.
    while (!w.ended.wait_for(lock, STOP_POLL, [&w] { return w.done.load(); })) {
      if (stop_requests_seen(stop_requests) == 0 || w.claimed.exchange(true)) continue;
      std::fputs(message_.c_str(), err_);
      // _exit does not flush stdio buffers, so a buffered message would be lost without this.
      std::fflush(err_);
      ::_exit(EXIT_FAILED);
    }
  });
  // No thread: the stop is noticed after the optimiser.
  if (!w.thread.joinable()) watch_.reset();
}

StopWatch::~StopWatch() {
  if (watch_ == nullptr) return;
  {
    // Set under the mutex, so the thread cannot miss the wake-up between testing done and going to
    // sleep.
    const std::lock_guard<std::mutex> lock(watch_->mutex);
    watch_->done = true;
  }
  watch_->ended.notify_all();
  watch_->thread.join();
}

int StopWatch::report() {
  if (watch_ == nullptr || !watch_->claimed.exchange(true)) std::fputs(message_.c_str(), err_);
  return EXIT_FAILED;
}

void report_savings(const RunEnvironment& env, const OptimiseSettings& settings, const OptimisedStream& optimised) {
  if (env.quiet) return;
  std::fprintf(env.err, "kmf2pl: %s: %s\n", optimise_option_text(settings).c_str(), optimised.savings().c_str());
}

}  // namespace kmf2pl
