// How a record that sends many command lines hands them to the output
// channel: to a printer port or serial device each line on its own, as soon
// as it is made, so that the plotter draws while the next is made and a stop
// loses at most the line being sent; to a file, memory or nowhere in
// batches of a few kilobytes, made in place in the channel's buffer and
// committed whole, with no copy on the way.  The bytes are the same either
// way.
//
// The writer holds the cursor the lines are written through (a local, so
// that it stays in a register) and hands it to the batch where each line
// ends (end_line, after its CR LF) and where each group of lines ends
// (end_group): a fill's line, a character's lines, a record's.  Each
// returns the cursor to go on with.  No group is longer than the group
// room the batch was made with; a batch is sent when another group might
// not fit, and at the end: what follows the last end_group is not sent.
//
// The two ways are two types, so that ending a line costs a file's batch
// nothing: with_line_batch picks the one for the channel and hands it to
// the writer, a template over it (a generic lambda).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "commands/line_cursor.h"
#include "output/output.h"

namespace kmf2pl {

// A file's batch.
inline constexpr size_t LINE_BATCH_SIZE = 8192;

// Whether a record's lines may set what the plotter keeps (a size command,
// say), or only move, draw and print: the channel follows a resumed plot's
// held-back lines of the second kind by their count alone.
enum class BatchLines : uint8_t { drawing, any_kind };

template <bool PerLine>
class LineBatch {
 public:
  LineBatch(OutputChannel& out, size_t group_room, BatchLines kind)
      : out_(out), group_room_(group_room), kind_(kind) {
    assert(group_room <= LINE_BATCH_SIZE);
    start();
  }
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;
  ~LineBatch() {
    if constexpr (!PerLine) send();
  }

  // Where the first line goes.
  LineCursor cursor() const { return LineCursor(data_, room()); }

  // The line written last ends at out, its CR LF included.
  LineCursor end_line(LineCursor out) {
    ++lines_;
    if constexpr (PerLine) {
      end_ = out.get();
      send();
      start();
      return cursor();
    }
    return out;
  }
  // A group of lines ends at out.
  LineCursor end_group(LineCursor out) {
    assert(static_cast<size_t>(out.get() - end_) <= group_room_);
    end_ = out.get();
    if constexpr (!PerLine) {
      if (end_ > send_after_) {
        send();
        start();
        return cursor();
      }
    }
    return out;
  }

  // The lines ended so far, and those of them handed to the channel.
  uint64_t lines() const { return lines_; }
  uint64_t lines_sent() const { return lines_sent_; }

 private:
  // A device's room holds one line, which is never longer than a group.
  size_t room() const { return PerLine ? group_room_ : LINE_BATCH_SIZE; }
  void start() {
    data_ = out_.reserve(room());
    end_ = data_;
    send_after_ = data_ + (room() - group_room_);
  }
  void send() {
    if (end_ != data_) {
      const size_t size = static_cast<size_t>(end_ - data_);
      const auto lines = static_cast<int64_t>(lines_ - lines_sent_);
      if (kind_ == BatchLines::drawing) {
        out_.commit_drawing(size, lines);
      } else {
        out_.commit(size, lines);
      }
    }
    lines_sent_ = lines_;
  }

  OutputChannel& out_;
  const size_t group_room_;
  const BatchLines kind_;
  char* data_ = nullptr;
  // The end of the last line of a device, of the last group of a file.
  const char* end_ = nullptr;
  const char* send_after_ = nullptr;
  uint64_t lines_ = 0;
  uint64_t lines_sent_ = 0;
};

// Runs write(lines) with the batch for the channel: a LineBatch<true> for
// a device, a LineBatch<false> for any other output.
template <class Write>
void with_line_batch(OutputChannel& out, size_t group_room, BatchLines kind, Write&& write) {
  if (out.is_device()) {
    LineBatch<true> lines(out, group_room, kind);
    write(lines);
  } else {
    LineBatch<false> lines(out, group_room, kind);
    write(lines);
  }
}

}  // namespace kmf2pl
