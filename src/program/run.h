// The conversion run: from the command line to the exit status.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "output/output.h"
#include "program/optimised.h"

namespace kmf2pl {

inline constexpr std::string_view HEADER_LINE = " Kestro KMF file\n";

enum ExitStatus : int { EXIT_OK = 0, EXIT_FAILED = 1 };

struct RunEnvironment {
  std::FILE* err = stderr;  // banner, usage, messages and the comment echo
  DevicePaths devices;
  // Counts stop requests (SIGINT, SIGTERM) when the caller handles them: the
  // first ends the run after the command line being sent, a second also
  // abandons a line that the device does not take.
  const volatile std::sig_atomic_t* stop_requests = nullptr;
  // Whether err may carry the progress line while a plot goes to a device;
  // the program allows it when standard error is a terminal.
  bool progress_allowed = false;
  // Whether each failure message is followed by a line for a person: the
  // file or device, the system's reason, what to do; the program allows it
  // when standard error is a terminal.
  bool advice_allowed = false;
  // Leaves out the banner and the comment echo (--quiet); messages stay.
  bool quiet = false;
  // Checks a saved stream (an open file, read from its start) before
  // --send sends it: empty when every line is a command, else what is
  // wrong with the first that is not.  None: --send sends nothing.
  std::string (*check_stream)(int fd) = nullptr;
  // Makes the optimiser of --optimize.  None: --optimize is refused.
  MakeOptimiser make_optimiser = nullptr;
  // Whether a stop request while the stream is optimised may end the
  // process at once (see StopWatch); the program allows it.
  bool exit_at_stop_while_optimising = false;
};

// The count of stop requests raised by a signal handler and read on another
// thread (StopWatch): both go through relaxed atomic operations on the int,
// which are lock-free, and so safe in a handler, and leave no data race.
// The handler's own thread may read the count plainly.
inline void count_stop_request(volatile std::sig_atomic_t& count) {
  const std::sig_atomic_t now = __atomic_load_n(&count, __ATOMIC_RELAXED);
  if (now < 2) __atomic_store_n(&count, now + 1, __ATOMIC_RELAXED);
}
inline std::sig_atomic_t stop_requests_seen(const volatile std::sig_atomic_t* count) {
  return __atomic_load_n(count, __ATOMIC_RELAXED);
}

// Runs one conversion as the program does for argv (argv[0] is the program
// name) and returns the exit status.
int run_conversion(int argc, const char* const argv[], const RunEnvironment& env);

struct Conversion;
struct Settings;
class LineReader;
class Progress;

// The input line that the stream's last command line came from, as far as
// the output channel has counted them (lines_committed).
struct SentLines {
  int64_t lines = 0;
  int32_t input_line = 0;
};

// The record loop alone: every further line of in, counted from
// line_number, echoed to err when it is a comment (err null: not echoed),
// and converted.  Stops early when
// the output fails or a stop is requested; returns false then.  sent, when
// given, gets where the stream's lines came from.  captured, when given,
// holds the capture that cx's output writes to, and is passed on after
// every record; the loop stops when it fails.
bool convert_lines(Conversion& cx, LineReader& in, std::FILE* err, int32_t& line_number,
                   const volatile std::sig_atomic_t* stop_requests = nullptr, Progress* progress = nullptr,
                   SentLines* sent = nullptr, CapturedStream* captured = nullptr);

// The input line that made stream line stream_line (from 1), found by
// converting the KMF file at path again from its start; nothing when it
// cannot be read again (not a regular file) or has fewer lines.
std::optional<int32_t> input_line_of(const char* path, const Settings& settings, int64_t stream_line);

}  // namespace kmf2pl
