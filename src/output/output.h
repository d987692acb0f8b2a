// The output channel: delivers the plotter stream to a printer port, a
// serial device, a file, memory, or nowhere.  It knows devices and nothing of
// records.  A failed write is remembered, not reported: the run asks.
#pragma once

#include <termios.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/file_writer.h"
#include "output/poison.h"

namespace kmf2pl {

enum OutputKind : int16_t { OUT_PRN = 0, OUT_AUX = 1, OUT_FILE = 2, OUT_NUL = 3 };

// The bytes past a lent room that a fast store may overwrite: the command
// line writers store numbers and pieces of lines as whole 8- and 16-byte
// words, of which only the first few bytes count.  Every room the channel
// lends is followed by this many more bytes that may be written; in the
// sanitizer build the buffer beyond them is poisoned.
inline constexpr size_t STORE_SLACK = 16;

// Where "PRN" and "AUX" lead.  Injectable so that tests can put a pipe or a
// pseudo-terminal in the device's place.
struct DevicePaths {
  std::string prn = "/dev/lp0";
  std::string aux = "/dev/ttyS0";
};

// What has reached the output: whole command lines and their bytes.
struct Sent {
  int64_t bytes = 0;
  int64_t lines = 0;
};

class OutputChannel {
 public:
  // failed: a file could not be created or opened; device_failed: the
  // printer port, the serial port or a device named as the output could not
  // be opened.  error() then holds the system's reason.
  enum class OpenStatus { ok, failed, device_failed, same_as_input };

  OutputChannel();
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel();

  // Opens the output for kind.  For OUT_FILE, name is a path: a character
  // device there gets the device treatment, anything else is created or
  // truncated, unless it is the very file open as input_fd (-1: no check).
  OpenStatus open_output(OutputKind kind, const char* name, const DevicePaths& devices,
                         int input_fd = -1);

  // Collects the stream in memory instead (library use, tests, fuzzing).
  void open_capture(std::string& sink);
  // Sends the stream nowhere and counts its bytes (in sent()).
  void open_counter();

  void emit_string(std::string_view bytes);

  // Lends room for command lines of up to size bytes, to be assembled in
  // place, and STORE_SLACK bytes after it; commit then sends the first
  // bytes of the room as emit_string would, with no copy on the way to a
  // file.  Nothing else may be emitted in between.  Only a file buffers:
  // for the other sinks buffered_ stays 0 and the room lent is the buffer's
  // start.
  char* reserve(size_t size) {
    if (size + STORE_SLACK > FILE_BUFFER_SIZE - buffered_) make_room();
    char* const room = active_ + buffered_;
    if constexpr (ROOM_POISONED) lend(room, size + STORE_SLACK);
    return room;
  }
  void commit(size_t size) {
    if (!stopped()) {
      if (sink_ == Sink::file) {
        buffered_ += size;
      } else {
        send_lent(size);
      }
    }
    if constexpr (ROOM_POISONED) take_back_room();
  }

  // Stop requests, counted by the caller's signal handler (null: none).
  // From the first on, no further line is begun: the line being sent is
  // completed and the rest dropped.  From the second on, a write that a
  // signal interrupts is abandoned instead of resumed, so a device that
  // takes nothing cannot hold the program.
  void set_stop_requests(const volatile sig_atomic_t* requests) {
    stop_requests_ = requests != nullptr ? requests : &NO_STOP_REQUESTS;
  }
  bool stopped() const { return *stop_requests_ != 0; }

  // Flushes and closes; restores a terminal's settings.  False when any
  // write or the close failed.
  bool close_output();

  // The whole lines a device has taken (on a terminal: transmitted) since
  // the output was opened, or the bytes a counter has counted.  May be read
  // from another thread while the stream is sent.
  Sent sent() const {
    return {sent_bytes_.load(std::memory_order_relaxed), sent_lines_.load(std::memory_order_relaxed)};
  }
  bool failed() const { return error_ != 0 || writer_.error() != 0; }
  int error() const { return error_ != 0 ? error_ : writer_.error(); }
  // True while the output is a printer port or serial device, where every
  // line reaches the device before the next record is read.
  bool is_device() const { return sink_ == Sink::device; }

 private:
  enum class Sink : uint8_t { discard, file, device, memory, count };

  void write_all(const char* data, size_t size);
  void send_lent(size_t size);
  bool abandoning() const;
  void flush();
  // Writes the whole pages buffered, keeping the rest (less than a page).
  void make_room();
  // The sanitizer build's bookkeeping: the room lent and its slack made
  // writable, and poisoned again, but for the bytes committed, once the
  // room is given back (or another is lent instead); the active buffer
  // poisoned from the bytes it holds on.
  void lend(char* room, size_t size) {
    if (lent_end_ != nullptr) take_back_room();
    unpoison_bytes(room, size);
    lent_end_ = room + size;
  }
  void take_back_room() {
    const char* const held = active_ + buffered_;
    if (lent_end_ > held) poison_bytes(held, static_cast<size_t>(lent_end_ - held));
    lent_end_ = nullptr;
  }
  void poison_buffers() {
    poison_bytes(buffer_.get(), FILE_BUFFERS * FILE_BUFFER_SIZE);
    lent_end_ = nullptr;
  }
  void poison_free_room() {
    poison_bytes(active_ + buffered_, FILE_BUFFER_SIZE - buffered_);
    lent_end_ = nullptr;
  }
  bool open_device(const char* path);
  // Forgets what the last output left: its error, its buffered bytes and
  // its counts.
  void reset();
  // Only the converting thread writes the counts, so a plain load and
  // store keep them exact; the atomics let another thread read them.
  void count_sent(size_t bytes, int64_t lines) {
    sent_bytes_.store(sent_bytes_.load(std::memory_order_relaxed) + static_cast<int64_t>(bytes),
                      std::memory_order_relaxed);
    sent_lines_.store(sent_lines_.load(std::memory_order_relaxed) + lines, std::memory_order_relaxed);
  }

  // Large enough that writing a file costs little more than its bytes.
  static constexpr size_t FILE_BUFFER_SIZE = 1024 * 1024;

  Sink sink_ = Sink::discard;
  int fd_ = -1;
  int error_ = 0;
  bool restore_terminal_ = false;
  termios saved_terminal_{};
  std::string* memory_ = nullptr;
  std::atomic<int64_t> sent_bytes_{0};
  std::atomic<int64_t> sent_lines_{0};
  // No stop requests: a count that stays 0, so that every line's test is
  // one read.
  static constexpr sig_atomic_t NO_STOP_REQUESTS = 0;
  const volatile sig_atomic_t* stop_requests_ = &NO_STOP_REQUESTS;
  size_t buffered_ = 0;
  // The page size: what file writes are made of, but the last.
  size_t write_grain_ = 4096;
  // A regular file is written by writer_ from the buffers filled before
  // while the active one fills, in turn; every other sink uses the first
  // buffer alone.  Left uninitialised, so that memory is taken only as the
  // output reaches it.
  static constexpr int FILE_BUFFERS = 3;
  static_assert(FILE_BUFFERS <= FileWriter::QUEUE_SIZE);
  std::unique_ptr<char[]> buffer_;
  char* active_;
  const char* lent_end_ = nullptr;  // the sanitizer build's: the end of the room lent
  // Declared after the buffers, so that it ends before they go.
  FileWriter writer_;
};

}  // namespace kmf2pl
