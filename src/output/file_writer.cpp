#include "output/file_writer.h"

#include "output/stream_lines.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kmf2pl {

int write_fully(int fd, const char* data, size_t size, const volatile std::sig_atomic_t& stop_requests,
                size_t* written) {
  size_t done = 0;
  int error = 0;
  while (done != size) {
    // Checked before every write too: a request that came while a write
    // went part of the way is not left waiting for the next signal.
    if (stop_requests >= 2) {
      error = EINTR;
      break;
    }
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

bool FileWriter::start(int fd) {
  fd_ = fd;
  first_ = 0;
  count_ = 0;
  quit_ = false;
  last_byte_ = 0;
  forget_error();
  // The thread takes no signals: they reach the converting thread, whose
  // handler counts stop requests.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  if (::pthread_sigmask(SIG_SETMASK, &all, &saved) != 0) return false;
  try {
    thread_ = std::thread(&FileWriter::run, this);
  } catch (const std::system_error&) {
    // No thread: the channel writes its blocks itself.
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return running();
}

void FileWriter::submit(const char* data, size_t size) {
  std::unique_lock lock(mutex_);
  queue_[(first_ + count_) % QUEUE_SIZE] = {data, size};
  if (count_++ == 0) work_.notify_one();
}

void FileWriter::wait_until(int in_flight) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this, in_flight] { return count_ <= in_flight; });
}

void FileWriter::stop() {
  if (!running()) return;
  wait_until(0);
  {
    std::unique_lock lock(mutex_);
    quit_ = true;
    work_.notify_one();
  }
  thread_.join();
}

void FileWriter::run() {
  // Signals are blocked here, so no write is interrupted.
  static constexpr std::sig_atomic_t NEVER_ABANDON = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return count_ != 0 || quit_; });
    if (count_ == 0) return;
    const Block block = queue_[first_];
    lock.unlock();
    int error = error_.load(std::memory_order_relaxed);
    size_t written = 0;
    if (error == 0) error = write_fully(fd_, block.data, block.size, NEVER_ABANDON, &written);
    if (error != 0) {
      const char before = written != 0 ? block.data[written - 1] : last_byte_;
      dropped_lines_.fetch_add(count_line_ends(block.data + written, block.size - written, before),
                               std::memory_order_relaxed);
    }
    if (block.size != 0) last_byte_ = block.data[block.size - 1];
    lock.lock();
    error_.store(error, std::memory_order_relaxed);
    first_ = (first_ + 1) % QUEUE_SIZE;
    --count_;
    done_.notify_one();
  }
}

}  // namespace kmf2pl
