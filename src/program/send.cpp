#include "program/send.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/output.h"
#include "conversion/settings.h"
#include "output/stream_lines.h"
#include "program/optimised.h"
#include "program/progress.h"
#include "program/where_stopped.h"

namespace kmf2pl {
namespace {

constexpr std::string_view SEND = "--send";
constexpr std::string_view SEND_USAGE = "Usage | kmf2pl --send STREAM OUTPUT [long options]\n";
constexpr std::string_view INTERRUPTED = "kmf2pl: interrupted.\n";
// Read at a time; a line is never longer (the check refuses longer ones).
constexpr size_t READ_SIZE = 256 * 1024;

void put(std::FILE* err, std::string_view text) { std::fwrite(text.data(), 1, text.size(), err); }

constexpr std::string_view SEND_PREFIX = "kmf2pl: --send: ";

void report(std::FILE* err, std::string_view prefix, const std::string& what, int error) {
  std::fprintf(err, "%.*s%s (%s)\n", static_cast<int>(prefix.size()), prefix.data(), what.c_str(), std::strerror(error));
}
void report(std::FILE* err, const std::string& what, int error) { report(err, SEND_PREFIX, what, error); }

class StreamFile {
 public:
  explicit StreamFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {}
  ~StreamFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }
  bool is_regular_file() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }

 private:
  int fd_;
  int error_;
};

// How the reading of the stream ended, when not at its end.
struct Reading {
  int error = 0;
  bool unended_line = false;  // the file ends in a line: it changed after the check
};

// Sends the command lines of the stream at fd to out, one at a time, until
// its end, a failed output or a stop request.
Reading send_lines(OutputChannel& out, int fd) {
  std::vector<char> buffer(READ_SIZE);
  char* const data = buffer.data();
  size_t end = 0;
  for (;;) {
    size_t begin = 0;
    for (;;) {
      const char* line = data + begin;
      const char* line_stop = line_end(line, data + end);
      if (line_stop + 1 >= data + end) break;
      if (out.failed() || out.stopped()) return {};
      const auto size = static_cast<size_t>(line_stop + 2 - line);
      std::memcpy(out.reserve(size), line, size);
      out.commit(size);
      begin += size;
    }
    std::memmove(data, data + begin, end - begin);
    end -= begin;
    if (end == buffer.size()) return {0, true};
    const ssize_t got = ::read(fd, data + end, buffer.size() - end);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {errno, false};
    if (got == 0) return {0, end != 0};
    end += static_cast<size_t>(got);
  }
}

// The stream checked whole, from its start; false with the message given
// when it is refused.
bool check_stream(const StreamFile& stream, const char* name, const RunEnvironment& env) {
  if (env.check_stream == nullptr) {
    put(env.err, "kmf2pl: --send: this program cannot check a stream, and sends none unchecked\n");
    return false;
  }
  const std::string fault = env.check_stream(stream.fd());
  if (!fault.empty()) {
    std::fprintf(env.err, "kmf2pl: --send: %s: %s\n", name, fault.c_str());
    return false;
  }
  if (::lseek(stream.fd(), 0, SEEK_SET) != 0) {
    report(env.err, std::string("reading ") + name + " failed", errno);
    return false;
  }
  return true;
}

bool open_output(OutputChannel& out, const CommandLine& command, int stream_fd, const RunEnvironment& env) {
  const char* name = command.arguments[1];
  out.set_handshake(command.options.handshake);
  switch (out.open_output(output_kind_named(name), name, env.devices, stream_fd)) {
    case OutputChannel::OpenStatus::ok:
      return true;
    case OutputChannel::OpenStatus::failed:
    case OutputChannel::OpenStatus::device_failed:
      report(env.err, std::string("cannot open the output ") + name, out.error());
      return false;
    case OutputChannel::OpenStatus::same_as_input:
      std::fprintf(env.err, "kmf2pl: --send: the output %s is the stream itself\n", name);
      return false;
    case OutputChannel::OpenStatus::not_serial:
    case OutputChannel::OpenStatus::handshake_refused:
      put(env.err, out.handshake_fault());
      return false;
  }
  return false;
}

// The command that goes on: --send, the stream and the output, then the
// long options repeated, in the order given.
std::vector<const char*> carried_for_send(const CommandLine& command) {
  std::vector<const char*> carried{SEND.data(), command.arguments[0], command.arguments[1]};
  for (const char* argument : command.carried) {
    if (argument != command.arguments[0] && argument != command.arguments[1]) carried.push_back(argument);
  }
  return carried;
}

// The first message of a run that ended early; false when it did not.
bool report_end(std::FILE* err, const OutputChannel& out, bool interrupted, bool written, const Reading& reading,
                const StreamToSend& stream, const char* output_name) {
  if (interrupted) {
    put(err, INTERRUPTED);
    put(err, out.handshake_fault());
  } else if (!written && !out.handshake_fault().empty()) {
    put(err, out.handshake_fault());
  } else if (!written) {
    report(err, stream.prefix, std::string("writing to ") + output_name + " failed", out.error());
  } else if (reading.error != 0) {
    report(err, stream.prefix, "reading " + std::string(stream.name) + " failed", reading.error);
  } else if (reading.unended_line) {
    std::fprintf(err, "%.*s%.*s changed while it was sent: its last line is not ended\n",
                 static_cast<int>(stream.prefix.size()), stream.prefix.data(), static_cast<int>(stream.name.size()),
                 stream.name.data());
  } else {
    return false;
  }
  return true;
}

// The bytes of the stream's first lines command lines, read from the file
// without moving its offset; the whole file when it has fewer.
int64_t bytes_of_first_lines(int fd, int64_t lines) {
  std::vector<char> block(64 * 1024);
  int64_t offset = 0;
  char last = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
    if (n <= 0) return offset;
    for (ssize_t i = 0; i < n; ++i) {
      if (block[i] == '\n' && last == '\r' && --lines < 0) return offset + i + 1;
      last = block[i];
    }
    offset += n;
  }
}

// The checked stream through the optimiser into its temporary file, which
// to_send then names; the exit status when that ends the run.
std::optional<int> optimise(OptimisedStream& optimised, StreamToSend& to_send, const CommandLine& command,
                            const RunEnvironment& env, const char* program) {
  if (!optimised.open(env, command.options.optimise, to_send.first_holder)) return EXIT_FAILED;
  StopWatch watch(env, stopped_before_sending(command, program, to_send.carried));
  const OptimisedStream::Reading read = optimised.take_file(to_send.fd, env.stop_requests);
  if (read.error != 0) {
    report(env.err, "reading " + std::string(to_send.name) + " failed", read.error);
    return EXIT_FAILED;
  }
  if (read.stopped) return watch.report();
  if (!read.taken) {
    optimised.report(env.err);
    return EXIT_FAILED;
  }
  if (!optimised.finish(env.err)) return EXIT_FAILED;
  to_send.fd = optimised.fd();
  to_send.name = OPTIMISED_STREAM;
  return std::nullopt;
}

}  // namespace

int send_stream(OutputChannel& out, const StreamToSend& stream, const CommandLine& command, const RunEnvironment& env,
                const char* program) {
  const int stream_fd = stream.fd;
  std::FILE* err = env.err;
  const int64_t resume_after = command.options.resume_after.value_or(0);
  if (command.options.resume_after) out.hold_back(resume_after, stream.first_holder);
  out.set_stop_requests(env.stop_requests);
  // The progress line, as for a conversion: the stream's bytes are known
  // from the file.
  struct stat status;
  const bool show_progress = env.progress_allowed && !env.quiet && out.is_device() && ::fstat(stream_fd, &status) == 0;
  Progress progress(err, show_progress, show_progress ? static_cast<int64_t>(status.st_size) : -1, Progress::Clock::now());
  if (show_progress && resume_after != 0) progress.skip(bytes_of_first_lines(stream_fd, resume_after - 1), 0);
  std::optional<ProgressTicker> ticker;
  if (progress.enabled()) ticker.emplace(progress, [&out] { return out.sent(); }, ::fileno(err));
  const Reading reading = send_lines(out, stream_fd);
  const bool interrupted = env.stop_requests != nullptr && *env.stop_requests != 0;
  if (interrupted || reading.error != 0 || reading.unended_line) out.lift_pen();
  const bool held_back = out.holding_back();
  const bool written = out.close_output();
  ticker.reset();
  progress.finish(out.sent(), Progress::Clock::now());
  if (!report_end(err, out, interrupted, written, reading, stream, command.arguments[1])) {
    if (!held_back || out.lines_sent() >= resume_after) return EXIT_OK;
    put(err, resume_past_end(resume_after, out.lines_sent()));
    return EXIT_FAILED;
  }
  if (out.line_cut_off()) put(err, CUT_OFF);
  // Stopped while lines were held back: the same lines are to be held
  // back again.
  const StopPoint point{std::max(out.lines_sent(), resume_after), std::nullopt};
  put(err, where_stopped(point, program, command.arguments[0], stream.carried));
  return EXIT_FAILED;
}

bool asks_to_send(int argc, const char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == SEND) return true;
  }
  return false;
}

int run_send(const CommandLine& command, const RunEnvironment& env, const char* program) {
  std::FILE* err = env.err;
  if (command.arguments.size() < 2) {
    put(err, "kmf2pl: --send needs a stream and an output\n");
    put(err, SEND_USAGE);
    return EXIT_FAILED;
  }
  if (command.arguments.size() > 2) {
    std::fprintf(err, "kmf2pl: --send: \"%s\": a saved stream is sent as it is, without conversion options\n",
                 command.arguments[2]);
    return EXIT_FAILED;
  }
  const char* stream_name = command.arguments[0];
  StreamFile stream(stream_name);
  if (stream.fd() < 0) {
    report(err, std::string("cannot open ") + stream_name, stream.error());
    return EXIT_FAILED;
  }
  if (!stream.is_regular_file()) {
    std::fprintf(err, "kmf2pl: --send: %s is not a regular file: a stream is checked whole before it is sent\n",
                 stream_name);
    return EXIT_FAILED;
  }
  if (!check_stream(stream, stream_name, env)) return EXIT_FAILED;
  // A stream is taken to begin, as the converter's do, with white's pen in
  // the holder.
  StreamToSend to_send{stream.fd(), Settings{}.pen_table[WHITE], stream_name, SEND_PREFIX, carried_for_send(command)};
  std::unique_ptr<OptimisedStream> optimised;
  if (command.options.optimise.mode != OptimiseMode::off) {
    optimised = std::make_unique<OptimisedStream>();
    if (const std::optional<int> ended = optimise(*optimised, to_send, command, env, program)) return *ended;
  }
  auto out = std::make_unique<OutputChannel>();
  if (!open_output(*out, command, stream.fd(), env)) return EXIT_FAILED;
  const int status = send_stream(*out, to_send, command, env, program);
  if (optimised != nullptr && status == EXIT_OK) report_savings(env, command.options.optimise, *optimised);
  return status;
}

}  // namespace kmf2pl
