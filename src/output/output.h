// The output channel: delivers the plotter stream to a printer port, a
// serial device, a file, memory, or nowhere.  It knows devices and nothing of
// records.  A failed write is remembered, not reported: the run asks.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/file_writer.h"
#include "output/handshake.h"
#include "output/poison.h"
#include "output/resume.h"

namespace kmf2pl {

enum OutputKind : int16_t { OUT_PRN = 0, OUT_AUX = 1, OUT_FILE = 2, OUT_NUL = 3 };

// "PRN", "AUX" and "NUL" (in upper case only) name devices; any other name
// is a file's.
OutputKind output_kind_named(std::string_view name);

// The bytes past a lent room that a fast store may overwrite: the command
// line writers store numbers and pieces of lines as whole 8- and 16-byte
// words, of which only the first few bytes count.  Every room the channel
// lends is followed by this many more bytes that may be written; in the
// sanitizer build the buffer beyond them is poisoned.
inline constexpr size_t STORE_SLACK = 16;

// What has reached the output: whole command lines and their bytes.
struct Sent {
  int64_t bytes = 0;
  int64_t lines = 0;
};

// Where "PRN" and "AUX" lead.  Injectable so that tests can put a pipe or a
// pseudo-terminal in the device's place.
struct DevicePaths {
  std::string prn = "/dev/lp0";
  std::string aux = "/dev/ttyS0";
};

class OutputChannel {
 public:
  // failed: a file could not be created or opened; device_failed: the
  // printer port, the serial port or a device named as the output could not
  // be opened.  error() then holds the system's reason.
  // not_serial, handshake_refused: a handshake was asked for and the
  // output is no serial device, or it would not take the settings;
  // handshake_fault() says so.  Nothing was created or sent.
  enum class OpenStatus { ok, failed, device_failed, same_as_input, not_serial, handshake_refused };

  OutputChannel();
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel();

  // Opens the output for kind.  For OUT_FILE, name is a path: a character
  // device there gets the device treatment, anything else is created or
  // truncated, unless it is the very file open as input_fd (-1: no check).
  OpenStatus open_output(OutputKind kind, const char* name, const DevicePaths& devices,
                         int input_fd = -1);

  // How a serial device's line is paced; before open_output.  A handshake
  // other than none needs a serial device.
  void set_handshake(const HandshakeSettings& settings) { handshake_ = settings; }
  // After a failure of the handshake, at the opening or in the answers: a
  // message for standard error that names the handshake and the device;
  // else empty.
  const std::string& handshake_fault() const { return pacer_ != nullptr && fault_.empty() ? pacer_->fault() : fault_; }

  // Collects the stream in memory instead (library use, tests, fuzzing).
  void open_capture(std::string& sink);
  // Sends the stream nowhere and counts its bytes (in sent()).
  void open_counter();

  // Lines outside the stream's count of command lines (a resumed plot's
  // preamble), one at a time; a device's count them as taken.
  void emit_string(std::string_view bytes) {
    if (!stopped() && send(bytes) && sink_ == Sink::device) count_sent(bytes.size(), 1);
  }

  // Lends room for command lines of up to size bytes, to be assembled in
  // place; commit then sends its first size bytes, which hold lines whole
  // command lines, as emit_string would, with no copy on the way to a file.
  // Nothing else may be emitted in between.  Only a file, and a stream held
  // back, buffer: for the other sinks buffered_ stays 0 and the room lent
  // is the buffer's start.
  // Every room lent is followed by STORE_SLACK bytes that a fast store may
  // overwrite.
  char* reserve(size_t size) {
    if (size + STORE_SLACK > FILE_BUFFER_SIZE - buffered_) make_room();
    char* const room = active_ + buffered_;
    if constexpr (ROOM_POISONED) lend(room, size + STORE_SLACK);
    return room;
  }
  // Lines of any kind.
  void commit(size_t size, int64_t lines = 1) { commit_lines(size, lines, true); }
  // Lines that only move, draw or print (M, R, D, C, H, P): none of them
  // sets what the plotter keeps (pen, line type and scale, text settings),
  // so that lines held back need not be looked at one by one.
  void commit_drawing(size_t size, int64_t lines = 1) { commit_lines(size, lines, false); }
  // The same but for one line, which does set what the plotter keeps:
  // where it lies among the lines (index, from 0) and in the bytes (its
  // offset and size, without CR LF).
  struct SettingLine {
    int64_t index = 0;
    size_t offset = 0;
    size_t size = 0;
  };
  void commit_drawing(size_t size, int64_t lines, const SettingLine& setting) {
    if (sink_ == Sink::held_back && setting.index < hold_until_ - lines_) {
      held_->state.note_line(std::string_view(active_ + buffered_ + setting.offset, setting.size));
    }
    commit_lines(size, lines, false);
  }

  // Holds back the stream's first lines command lines: they are made and
  // followed, not sent.  When the next line is made, a preamble goes out
  // that brings the plotter into the state those lines left, and then the
  // stream from that line on.  first_holder: the pen the stream takes to
  // be in the holder before its first pen command.  After open_output.
  void hold_back(int64_t lines, int32_t first_holder);
  // Until the line after those held back is made.
  bool holding_back() const { return sink_ == Sink::held_back; }

  // The command lines of the stream that reached the output: a device's
  // once written and drained, a file's once handed to the file and not
  // dropped by a failed write, memory's and nowhere's at once.  Lines held
  // back count as they pass: an earlier run sent them.
  int64_t lines_sent() const { return lines_ - dropped_lines_ - writer_.dropped_lines(); }
  // The same before the writes of a file have ended: every line committed.
  int64_t lines_committed() const { return lines_; }
  // Whether the device took part of a command line and then the write was
  // abandoned or failed: the plotter holds half a line.
  bool line_cut_off() const { return cut_off_; }
  // After a stop: raises the pen where it stands, with a relative move of
  // nothing, which needs no position.  Not a line of the stream; nothing
  // while lines are held back, after a failure or when abandoning.
  void lift_pen();

  // Stop requests, counted by the caller's signal handler (null: none).
  // From the first on, no further line is begun: the line being sent is
  // completed and the rest dropped.  From the second on, a write or a wait
  // for transmission is abandoned instead of resumed (also one about to
  // begin), so a device that takes nothing cannot hold the program.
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
  bool is_device() const { return device_; }

 private:
  enum class Sink : uint8_t { discard, file, device, memory, count, held_back };

  void commit_lines(size_t size, int64_t lines, bool any_kind) {
    deliver_lines(size, lines, any_kind);
    if constexpr (ROOM_POISONED) take_back_room();
  }
  void deliver_lines(size_t size, int64_t lines, bool any_kind) {
    if (sink_ == Sink::held_back) {
      // Lines held back need no more than their count, and a line of any
      // kind a look at its letter.  Those made after a stop request are
      // counted too: they were never to be sent, and the run ends after
      // the record.
      if (lines <= hold_until_ - lines_ && (!any_kind || lines == 1)) {
        if (any_kind && may_set_state(active_[buffered_])) {
          held_->state.note_line(std::string_view(active_ + buffered_, size - 2));
        }
        hold(size, lines);
        return;
      }
      hold_back_commit(size, lines, any_kind);
      return;
    }
    if (stopped()) return;
    if (sink_ == Sink::file) {
      buffered_ += size;
      lines_ += lines;
    } else if (sink_ == Sink::discard) {
      lines_ += lines;
    } else {
      send_lines(active_, size, lines);
    }
  }
  // Sends bytes; false unless all of them reached the output.
  bool send(std::string_view bytes);
  bool send_to_device(const char* data, size_t size);
  void send_lines(const char* data, size_t size, int64_t lines);
  void hold_back_commit(size_t size, int64_t lines, bool any_kind);
  // Keeps lines held back in the window; they leave it once what they
  // leave is followed.
  void hold(size_t size, int64_t lines) {
    buffered_ += size;
    lines_ += lines;
    if (buffered_ > HOLD_BACK_WINDOW) pass_window();
  }
  void pass_window();
  void resume_sending(const char* rest, size_t size, int64_t lines);
  void write_all(const char* data, size_t size);
  // A fresh stream: no error, nothing buffered, counted or held back.
  void forget_stream();
  bool abandoning() const;
  void flush();
  // Writes the whole pages buffered, keeping the rest (less than a page).
  void make_room();
  OpenStatus open_device(const char* path);
  // Sets the line of the terminal open as fd_ for the handshake.
  OpenStatus set_line(const char* path);
  OpenStatus refuse_handshake(OpenStatus status, std::string_view name, std::string_view why);
  // What the device has not taken is to be discarded at the end: the user
  // insists, or the plotter stopped answering.
  bool discarding() const { return abandoning() || !handshake_fault().empty(); }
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
  // What a device took and a counter counted, for the progress line.  Only
  // the converting thread writes the counts, so a plain load and store keep
  // them exact; the atomics let another thread read them.
  void count_sent(size_t bytes, int64_t lines) {
    sent_bytes_.store(sent_bytes_.load(std::memory_order_relaxed) + static_cast<int64_t>(bytes),
                      std::memory_order_relaxed);
    sent_lines_.store(sent_lines_.load(std::memory_order_relaxed) + lines, std::memory_order_relaxed);
  }

  // Large enough that writing a file costs little more than its bytes.
  static constexpr size_t FILE_BUFFER_SIZE = 1024 * 1024;
  // Lines held back stay in the buffer's first bytes: few enough for the
  // processor's cache to keep, as it keeps a stream sent nowhere, and
  // enough that passing them on, once per window, costs next to nothing.
  static constexpr size_t HOLD_BACK_WINDOW = 64 * 1024;

  std::atomic<int64_t> sent_bytes_{0};
  std::atomic<int64_t> sent_lines_{0};
  Sink sink_ = Sink::discard;
  bool device_ = false;
  bool cut_off_ = false;
  // Lines committed (on a device: delivered), and those of them that a
  // failed write dropped; the writer thread counts its own.
  int64_t lines_ = 0;
  int64_t dropped_lines_ = 0;
  char last_written_ = 0;  // the last byte handed to write_all
  // While lines are held back: the count of lines to hold back, the sink
  // to resume on, and what the lines held back left.
  int64_t hold_until_ = 0;
  struct HeldBack {
    Sink target;
    ResumeState state;
  };
  std::unique_ptr<HeldBack> held_;
  int fd_ = -1;
  int error_ = 0;
  bool restore_terminal_ = false;
  termios saved_terminal_{};
  HandshakeSettings handshake_;
  // In the query mode, what paces the device's writes.
  std::unique_ptr<QueryPacer> pacer_;
  std::string fault_;  // of the opening
  std::string* memory_ = nullptr;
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
