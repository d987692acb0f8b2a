// An optimised run (--optimize): the stream, converted or read from a saved
// file, goes through the optimiser into a private temporary file; only when
// the whole of it is there is the output opened and the file sent, as
// --send sends a saved stream.  A plot the optimiser refuses (beyond its
// memory budget) is thus refused before anything is opened or sent, and the
// stream sent is the same every time for the same input and options, so
// that --resume=N counts its lines.
//
// The optimiser lives in the DXY-GL toolkit: the program links it and hands
// it to the run (RunEnvironment::make_optimiser), so that the converter's
// core does not depend on the toolkit.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "program/long_options.h"

namespace kmf2pl {

struct RunEnvironment;

// Where the optimiser writes; whole lines, in blocks of any size.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  virtual void write(std::string_view bytes) = 0;
};

class StreamRewriter {
 public:
  virtual ~StreamRewriter() = default;
  // The next bytes of the stream, in pieces of any size; false once the
  // rewriter has failed (error() says why), and it then takes no more.
  virtual bool feed(std::string_view bytes) = 0;
  // The stream has ended: writes what is held.
  virtual bool finish() = 0;
  virtual const std::string& error() const = 0;
  // What it saved, one line without its line feed: pen-up travel, pen
  // changes, bytes and the estimated plotting time, before -> after.
  virtual std::string savings() const = 0;
};

// first_holder: the pen the stream takes to be in the holder before its
// first pen line.
using MakeOptimiser = std::unique_ptr<StreamRewriter> (*)(const OptimiseSettings& settings, int32_t first_holder,
                                                          ByteOutput& out);

// The option as the user gave it, for messages: "--optimize" or
// "--optimize=pens".
std::string optimise_option_text(const OptimiseSettings& settings);

// A thread that takes no signals, so that they reach the converting thread,
// whose handler counts stop requests (as the file writer's thread does);
// none (not joinable) where the system gives no thread.
template <typename Run>
std::thread thread_without_signals(Run run) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  std::thread thread;
  if (::pthread_sigmask(SIG_SETMASK, &all, &saved) != 0) return thread;
  try {
    thread = std::thread(std::move(run));
  } catch (const std::system_error&) {
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return thread;
}

// How the messages of the sending name the temporary file.
inline constexpr std::string_view OPTIMISED_STREAM = "the optimised stream";

// The optimised stream in a temporary file that no other process can open:
// made with O_TMPFILE in $TMPDIR (else /tmp), or made and unlinked at once
// where the file system cannot do that.  It goes with the object.
class OptimisedStream : public ByteOutput {
 public:
  OptimisedStream() = default;
  ~OptimisedStream() override;
  OptimisedStream(const OptimisedStream&) = delete;
  OptimisedStream& operator=(const OptimisedStream&) = delete;

  // Makes the file and the optimiser; false, with the message given on
  // env.err, when either cannot be had.
  bool open(const RunEnvironment& env, const OptimiseSettings& settings, int32_t first_holder);
  // The next bytes of the plain stream; false once the optimiser or the
  // file has failed.
  bool feed(std::string_view bytes) { return failure_.empty() && optimiser_->feed(bytes) && failure_.empty(); }
  // A saved stream, the open file fd read from its start to its end, or
  // until a stop is requested.
  struct Reading {
    bool taken = false;  // to its end; false when the optimiser failed
    bool stopped = false;
    int error = 0;  // of the reading
  };
  Reading take_file(int fd, const volatile std::sig_atomic_t* stop_requests);
  // Writes what the optimiser holds, and rewinds the file for sending;
  // false, with the message given, when it fails.
  bool finish(std::FILE* err);
  // Reports why feed() failed.
  void report(std::FILE* err) const;

  // The file, from its start after finish().
  int fd() const { return fd_; }
  std::string savings() const { return optimiser_->savings(); }

  void write(std::string_view bytes) override;

 private:
  bool flush();

  int fd_ = -1;
  std::string folder_;
  std::unique_ptr<StreamRewriter> optimiser_;
  std::string buffer_;
  std::string failure_;  // the file could not be written
};

// A conversion's stream, captured in memory and handed on a record at a
// time (see convert_lines).
struct CapturedStream {
  std::string bytes;
  OptimisedStream& to;
  // False once the rewriter has failed.
  bool pass() {
    if (bytes.empty()) return true;
    const bool taken = to.feed(bytes);
    bytes.clear();
    return taken;
  }
};

// What an optimised run stopped before anything was sent says: the message,
// and the command that goes on (carried after the program's name; the lines
// to hold back, --resume's, are those of the command given).
std::string stopped_before_sending(const CommandLine& command, const char* program,
                                   std::span<const char* const> carried);

// While the stream is optimised, before the output is opened.  The run
// notices a stop request between records, but the optimiser cannot break
// off while it puts a large plot in order, which may take minutes.  Where
// the environment allows it (the program, not a library caller), a thread
// watches for the request meanwhile and ends the process at once, with the
// stop's message and status: nothing has been opened or sent, and the
// temporary file has no name, so nothing is left to finish.
class StopWatch {
 public:
  StopWatch(const RunEnvironment& env, std::string message);
  // Stops watching.
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;
  // The run noticed the stop itself: the message, unless the watch has
  // given it; returns the exit status.
  int report();

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
  std::FILE* err_;
  std::string message_;
};

// The line that ends an optimised run on standard error, but under --quiet.
void report_savings(const RunEnvironment& env, const OptimiseSettings& settings, const OptimisedStream& optimised);

}  // namespace kmf2pl
