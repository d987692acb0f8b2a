// Writes a regular file's blocks on a thread of their own, so that the
// system's copy of earlier blocks into its cache overlaps the conversion of
// the next.  The blocks stay the caller's: a block handed over is written in
// turn and must stay untouched until the writer is done with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kmf2pl {

// Writes all of data to fd and returns 0, or the errno of the write that
// failed; written, when given, gets the count of bytes written.  A write
// that a signal interrupts is resumed, so a line is never left half sent,
// unless stop_requests has reached 2: the user insists.
int write_fully(int fd, const char* data, size_t size, const volatile std::sig_atomic_t& stop_requests,
                size_t* written = nullptr);

class FileWriter {
 public:
  // Blocks handed over and not yet written, at most.
  static constexpr int QUEUE_SIZE = 8;

  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter() { stop(); }

  // Starts the thread for fd.  False when no thread could be had: the
  // caller then writes itself.
  bool start(int fd);
  bool running() const { return thread_.joinable(); }

  // Hands over a block, to be written after those handed over before;
  // at most QUEUE_SIZE may be waiting.  After a failed write, blocks are
  // dropped.
  void submit(const char* data, size_t size);
  // Waits until no more than in_flight blocks are still to be written.
  void wait_until(int in_flight);
  // Waits, then ends the thread.
  void stop();

  // 0, or the errno of the write that failed; may be read at any time and
  // stays after stop(), until the next start() or forget_error().
  int error() const { return error_.load(std::memory_order_relaxed); }
  void forget_error() {
    error_.store(0, std::memory_order_relaxed);
    dropped_lines_.store(0, std::memory_order_relaxed);
  }
  // The command lines whose end was not written, after a failed write: in
  // the rest of the block it failed on and in the blocks dropped after it.
  int64_t dropped_lines() const { return dropped_lines_.load(std::memory_order_relaxed); }

 private:
  struct Block {
    const char* data;
    size_t size;
  };

  void run();

  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable work_;  // for the writer: a block, or quit_
  std::condition_variable done_;  // for the caller: a block written
  Block queue_[QUEUE_SIZE] = {};
  int first_ = 0;  // the block being written, or the next to be
  int count_ = 0;  // blocks handed over and not yet written
  bool quit_ = false;
  std::atomic<int> error_{0};
  std::atomic<int64_t> dropped_lines_{0};
  char last_byte_ = 0;  // of the block before, for a CR LF across two
  std::thread thread_;
};

}  // namespace kmf2pl
