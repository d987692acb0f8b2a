#include "program/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "lines/line_reader.h"
#include "program/advice.h"
#include "program/long_options.h"
#include "program/options.h"
#include "program/optimised.h"
#include "program/progress.h"
#include "program/send.h"
#include "program/where_stopped.h"
#include "records/tokenizer.h"

namespace kmf2pl {
namespace {

constexpr std::string_view BANNER = "Kestro Plotter(Roland DXY-GL) Driver ver.2.\n";
constexpr std::string_view USAGE =
    "Usage | KMF2PL input output [options]\n"
    "       options -Cnnnnnnnn : pen holder [-C12345678]\n"
    "               -W         : pen width(mm) [-W0.3]\n"
    "               -NF        : do Not Fill in color\n"
    "               -FW        : Fill in White\n"
    "               -Xnnnn     : X offset (0.1mm unit)\n"
    "               -Ynnnn     : Y offset (0.1mm unit)\n";
constexpr std::string_view OPEN_ERROR = "KMF file open error.\n";
constexpr std::string_view INCOMPATIBLE = "Incompatible KMF file.\n";
constexpr std::string_view OUTPUT_ERROR = "KMF2LP : Can not open output file.\n";
constexpr std::string_view INTERRUPTED = "KMF2LP : Interrupted.\n";

// A comment echo carries the comment from its sixth character on.
constexpr size_t COMMENT_TEXT_START = 5;

void put(std::FILE* err, std::string_view text) { std::fwrite(text.data(), 1, text.size(), err); }

// The line for a person after a failure message, where one reads it.
void advise(const RunEnvironment& env, Failure what, std::string_view path, int error) {
  if (env.advice_allowed) put(env.err, advice(what, path, error));
}

// Reading or writing that fails part way is not the end of the plot: it is
// reported with the system's reason and the run fails.
void report_read_error(const RunEnvironment& env, const char* path, int error) {
  std::fprintf(env.err, "KMF file read error (%s).\n", std::strerror(error));
  advise(env, Failure::read_input, path, error);
}
void report_write_error(const RunEnvironment& env, std::string_view path, int error) {
  std::fprintf(env.err, "KMF2LP : Output write error (%s).\n", std::strerror(error));
  advise(env, Failure::write_output, path, error);
}

class InputFile {
 public:
  explicit InputFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {
    // A directory opens but holds no lines: it is no input file.
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      error_ = EISDIR;
    }
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }
  // Why it could not be opened.
  int error() const { return error_; }
  bool is_regular_file() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }

 private:
  int fd_;
  int error_;
};


// The file or device that an output name leads to.
std::string_view output_path(OutputKind kind, std::string_view name, const DevicePaths& devices) {
  if (kind == OUT_PRN) return devices.prn;
  if (kind == OUT_AUX) return devices.aux;
  return name;
}

Failure open_failure(OutputChannel::OpenStatus status, OutputKind kind) {
  if (status == OutputChannel::OpenStatus::same_as_input) return Failure::output_is_input;
  if (status == OutputChannel::OpenStatus::failed) return Failure::create_output;
  if (kind == OUT_PRN) return Failure::open_printer_port;
  if (kind == OUT_AUX) return Failure::open_serial_port;
  return Failure::open_device;
}

// The header line checked and the second line skipped; false, with the
// message given, for an input that is no KMF file.
bool read_header(LineReader& in, const char* path, const RunEnvironment& env) {
  std::string_view line;
  if (!in.next_line(line) || line != HEADER_LINE) {
    if (in.read_failed()) {
      report_read_error(env, path, in.error());
    } else {
      put(env.err, INCOMPATIBLE);
      advise(env, Failure::input_header, path, 0);
    }
    return false;
  }
  in.next_line(line);  // the second line is skipped unexamined
  return true;
}

// Opens the run's output with its handshake; false, with the message
// given, when it cannot be used.
bool open_output(OutputChannel& out, const CommandLine& command, int input_fd, const RunEnvironment& env) {
  const char* output_name = command.arguments[1];
  const OutputKind output_kind = output_kind_named(output_name);
  out.set_handshake(command.options.handshake);
  const auto opened = out.open_output(output_kind, output_name, env.devices, input_fd);
  switch (opened) {
    case OutputChannel::OpenStatus::ok:
      return true;
    case OutputChannel::OpenStatus::failed:
    case OutputChannel::OpenStatus::device_failed:
    case OutputChannel::OpenStatus::same_as_input:
      put(env.err, OUTPUT_ERROR);
      advise(env, open_failure(opened, output_kind), output_path(output_kind, output_name, env.devices), out.error());
      return false;
    case OutputChannel::OpenStatus::not_serial:
    case OutputChannel::OpenStatus::handshake_refused:
      put(env.err, out.handshake_fault());
      return false;
  }
  return false;
}

int refuse_command_line(std::FILE* err, const CommandLine& command, bool on_terminal) {
  std::fprintf(err, "kmf2pl: %s\n", command.error.c_str());
  if (command.usage_after_error) {
    put(err, USAGE);
    put(err, long_options_help(on_terminal));
  }
  return EXIT_FAILED;
}

// The end of a run that stopped before the end of its input, after its
// first message: whether a line was cut off, and where the stream stopped.
void report_stop(std::FILE* err, const Conversion& cx, const SentLines& sent, const CommandLine& command,
                 const char* program) {
  if (cx.out.line_cut_off()) put(err, CUT_OFF);
  StopPoint point{cx.out.lines_sent(), std::nullopt};
  const char* input_name = command.arguments[0];
  if (point.lines_sent < command.options.resume_after.value_or(0)) {
    // Stopped while lines were held back: nothing was sent, and the same
    // lines are to be held back again.
    point.lines_sent = *command.options.resume_after;
  } else if (point.lines_sent == sent.lines) {
    if (sent.lines != 0) point.input_line = sent.input_line;
  } else if (point.lines_sent != 0) {
    // A file whose last blocks were not written: the line they came from
    // is found by converting the input again.
    point.input_line = input_line_of(input_name, cx.settings, point.lines_sent);
  }
  put(err, where_stopped(point, program, input_name, command.carried));
}

// Converts the input into the open output and ends the run: the exit
// status, after what standard error must tell.
int convert_and_report(Conversion& cx, LineReader& in, const InputFile& input, const CommandLine& command,
                       const char* program, const RunEnvironment& env) {
  std::FILE* err = env.err;
  // A plot to a device takes minutes to hours: show how far it is.  The
  // total comes from a first pass, so only a regular file (a pipe would be
  // drained by it) gets the line.
  const bool show_progress = env.progress_allowed && cx.out.is_device() && input.is_regular_file();
  const int64_t resume_after = command.options.resume_after.value_or(0);
  int64_t skipped_bytes = 0;
  const int64_t stream_bytes =
      show_progress ? measure_stream(command.arguments[0], cx.settings, env.stop_requests, resume_after, &skipped_bytes)
                    : -1;
  Progress progress(err, show_progress, stream_bytes, Progress::Clock::now());
  if (resume_after != 0) progress.skip(skipped_bytes, 0);
  std::optional<ProgressTicker> ticker;
  if (progress.enabled()) ticker.emplace(progress, [&out = cx.out] { return out.sent(); }, ::fileno(err));

  cx.out.set_stop_requests(env.stop_requests);
  SentLines sent;
  int32_t line_number = 2;
  convert_lines(cx, in, env.quiet ? nullptr : err, line_number, env.stop_requests,
                progress.enabled() ? &progress : nullptr, &sent);
  const bool interrupted = env.stop_requests != nullptr && *env.stop_requests != 0;

  // Stopped on request or by the input, the output still works: the pen
  // is raised where it stands.  What was converted is delivered and a
  // terminal's settings restored, whatever ended the loop.
  if (interrupted || in.read_failed()) cx.out.lift_pen();
  const bool held_back = cx.out.holding_back();
  const bool written = cx.out.close_output();
  // The line goes on while the device drains; then the summary.
  ticker.reset();
  progress.finish(cx.out.sent(), Progress::Clock::now());
  const OutputKind output_kind = output_kind_named(command.arguments[1]);
  if (interrupted) {
    put(err, INTERRUPTED);
    // The plotter stopped answering while the line was completed.
    put(err, cx.out.handshake_fault());
  } else if (!written && !cx.out.handshake_fault().empty()) {
    put(err, cx.out.handshake_fault());
  } else if (!written) {
    report_write_error(env, output_path(output_kind, command.arguments[1], env.devices), cx.out.error());
  } else if (in.read_failed()) {
    report_read_error(env, command.arguments[0], in.error());
  } else if (held_back && cx.out.lines_sent() < *command.options.resume_after) {
    put(err, resume_past_end(*command.options.resume_after, cx.out.lines_sent()));
    return EXIT_FAILED;
  } else {
    return EXIT_OK;
  }
  report_stop(err, cx, sent, command, program);
  return EXIT_FAILED;
}

// --optimize: the whole stream converted into the optimiser first, then the
// optimised stream sent as --send sends a saved one.  Returns the exit
// status, after what standard error must tell.
int convert_optimised(Conversion& cx, LineReader& in, const InputFile& input, const CommandLine& command,
                      const char* program, const RunEnvironment& env) {
  const int32_t first_holder = cx.settings.pen_table[WHITE];
  auto optimised = std::make_unique<OptimisedStream>();
  if (!optimised->open(env, command.options.optimise, first_holder)) return EXIT_FAILED;
  auto watch = std::make_unique<StopWatch>(env, stopped_before_sending(command, program, command.carried));
  CapturedStream captured{{}, *optimised};
  cx.out.open_capture(captured.bytes);
  int32_t line_number = 2;
  const bool ended = convert_lines(cx, in, env.quiet ? nullptr : env.err, line_number, env.stop_requests, nullptr,
                                   nullptr, &captured);
  cx.out.close_output();
  const bool passed = captured.pass();
  if (env.stop_requests != nullptr && *env.stop_requests != 0) return watch->report();
  if (in.read_failed()) {
    report_read_error(env, command.arguments[0], in.error());
    return EXIT_FAILED;
  }
  if (!ended || !passed) {
    optimised->report(env.err);
    return EXIT_FAILED;
  }
  if (!optimised->finish(env.err)) return EXIT_FAILED;
  watch.reset();
  auto out = std::make_unique<OutputChannel>();
  if (!open_output(*out, command, input.fd(), env)) return EXIT_FAILED;
  const StreamToSend stream{optimised->fd(), first_holder, OPTIMISED_STREAM, "kmf2pl: ", command.carried};
  const int status = send_stream(*out, stream, command, env, program);
  if (status == EXIT_OK) report_savings(env, command.options.optimise, *optimised);
  return status;
}

// A comment line's echo: its number, "%" and the comment from its sixth
// character on; through the progress line, when there is one, so that the
// two never mix.
void echo_comment(std::FILE* err, Progress* progress, int32_t line_number, std::string_view line) {
  std::string echo = std::to_string(line_number) + "%";
  if (line.size() > COMMENT_TEXT_START) echo += line.substr(COMMENT_TEXT_START);
  if (progress != nullptr) {
    progress->message(echo);
  } else {
    put(err, echo);
  }
}

}  // namespace

bool convert_lines(Conversion& cx, LineReader& in, std::FILE* err, int32_t& line_number,
                   const volatile std::sig_atomic_t* stop_requests, Progress* progress, SentLines* sent,
                   CapturedStream* captured) {
  std::string_view line;
  // Kept here rather than in *sent, for the few instructions per line.
  int64_t lines = cx.out.lines_committed();
  int32_t input_line = sent != nullptr ? sent->input_line : 0;
  bool ended = false;
  for (;;) {
    if (cx.out.failed()) break;
    if (stop_requests != nullptr && *stop_requests != 0) break;
    if (!in.next_line(line)) {
      ended = true;
      break;
    }
    ++line_number;
    if (!line.empty() && line[0] == '%' && err != nullptr) echo_comment(err, progress, line_number, line);
    if (split_padded_record(line, cx.record)) dispatch_command(cx, cx.record);
    if (captured != nullptr && !captured->pass()) break;
    const int64_t now = cx.out.lines_committed();
    if (now != lines) input_line = line_number;
    lines = now;
  }
  if (sent != nullptr) *sent = SentLines{lines, input_line};
  return ended;
}

std::optional<int32_t> input_line_of(const char* path, const Settings& settings, int64_t stream_line) {
  InputFile input(path);
  if (!input.is_regular_file()) return std::nullopt;
  auto in = std::make_unique<LineReader>(input.fd());
  std::string_view line;
  if (!in->next_line(line) || !in->next_line(line)) return std::nullopt;
  auto cx = std::make_unique<Conversion>();
  cx->settings = settings;
  cx->out.open_output(OUT_NUL, "", DevicePaths{});
  for (int32_t line_number = 3; in->next_line(line); ++line_number) {
    if (split_padded_record(line, cx->record)) dispatch_command(*cx, cx->record);
    if (cx->out.lines_sent() >= stream_line) return line_number;
  }
  return std::nullopt;
}

int run_conversion(int argc, const char* const argv[], const RunEnvironment& env) {
  std::FILE* err = env.err;
  const char* program = argc > 0 && argv[0][0] != '\0' ? argv[0] : "kmf2pl";
  if (!env.quiet && !asks_to_send(argc, argv)) put(err, BANNER);
  const CommandLine command = parse_command_line(argc, argv);
  if (!command.error.empty()) return refuse_command_line(err, command, env.advice_allowed);
  if (command.options.send) return run_send(command, env, program);
  if (command.arguments.size() < 2) {
    put(err, USAGE);
    return EXIT_FAILED;
  }

  auto cx = std::make_unique<Conversion>();
  for (size_t i = 2; i < command.arguments.size(); ++i) apply_option(cx->settings, command.arguments[i]);

  InputFile input(command.arguments[0]);
  if (input.fd() < 0) {
    put(err, OPEN_ERROR);
    advise(env, Failure::open_input, command.arguments[0], input.error());
    return EXIT_FAILED;
  }
  auto in = std::make_unique<LineReader>(input.fd());
  if (!read_header(*in, command.arguments[0], env)) return EXIT_FAILED;
  if (command.options.optimise.mode != OptimiseMode::off) {
    return convert_optimised(*cx, *in, input, command, program, env);
  }

  if (!open_output(cx->out, command, input.fd(), env)) return EXIT_FAILED;
  // The stream assumes white's pen in the holder before its first pen line.
  if (command.options.resume_after) cx->out.hold_back(*command.options.resume_after, cx->settings.pen_table[WHITE]);
  return convert_and_report(*cx, *in, input, command, program, env);
}

}  // namespace kmf2pl
