// Sending a saved plotter stream: kmf2pl --send STREAM OUTPUT [long options].
//
// The stream (a file kmf2pl wrote, or one of another program) is checked
// whole by the strict reader first, and refused with the reader's message
// before the output is opened.  Then its command lines go to the output as a
// conversion's do: the same device treatment and handshake, the same stop
// and stop line, and --resume=N, which counts the stream's lines and sends
// the same preamble before line N + 1.
//
// Standard error carries no banner: a send is no conversion.  Its messages
// are the program's own ("kmf2pl: ..."), the handshake's, and the stop line,
// whose command to go on is "kmf2pl --send STREAM OUTPUT ... --resume=N".
//
// With --optimize the stream, once checked, goes through the optimiser
// first (see program/optimised.h), and the optimised stream is sent.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "program/long_options.h"
#include "program/run.h"

namespace kmf2pl {

// Whether the command line asks for a send; true even when it is faulty
// otherwise, so that no banner is shown for it.
bool asks_to_send(int argc, const char* const argv[]);

// Runs the send that command describes and returns the exit status.
int run_send(const CommandLine& command, const RunEnvironment& env, const char* program);

class OutputChannel;

// A stream in a file open at its start, and how its messages name it.
struct StreamToSend {
  int fd = -1;
  // The pen the stream takes to be in the holder before its first pen line.
  int32_t first_holder = 0;
  std::string_view name;    // "reading NAME failed"
  std::string_view prefix;  // before every message: "kmf2pl: --send: "
  // The arguments that the command going on after a stop repeats, after
  // the program's name; --resume=N follows them.
  std::vector<const char*> carried;
};

// Sends the stream to out, opened, as --send sends a saved stream: the same
// device treatment, progress line, stop and stop line, and --resume=N,
// which counts the stream's lines.  Returns the exit status, after what
// standard error must tell.
int send_stream(OutputChannel& out, const StreamToSend& stream, const CommandLine& command, const RunEnvironment& env,
                const char* program);

}  // namespace kmf2pl
