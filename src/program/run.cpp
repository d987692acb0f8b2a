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
#include "program/options.h"
#include "program/progress.h"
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

 private:
  int fd_;
  int error_;
};

OutputKind output_kind_for(std::string_view name) {
  if (name == "PRN") return OUT_PRN;
  if (name == "AUX") return OUT_AUX;
  if (name == "NUL") return OUT_NUL;
  return OUT_FILE;
}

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

}  // namespace

bool convert_lines(Conversion& cx, LineReader& in, std::FILE* err, int32_t& line_number,
                   const volatile std::sig_atomic_t* stop_requests, Progress* progress) {
  std::string_view line;
  for (;;) {
    if (cx.out.failed()) return false;
    if (stop_requests != nullptr && *stop_requests != 0) return false;
    if (!in.next_line(line)) return true;
    ++line_number;
    if (!line.empty() && line[0] == '%' && err != nullptr) {
      std::string echo = std::to_string(line_number) + "%";
      if (line.size() > COMMENT_TEXT_START) echo += line.substr(COMMENT_TEXT_START);
      if (progress != nullptr) {
        progress->message(echo);
      } else {
        put(err, echo);
      }
    }
    if (split_padded_record(line, cx.record)) dispatch_command(cx, cx.record);
  }
}

int run_conversion(int argc, const char* const argv[], const RunEnvironment& env) {
  std::FILE* err = env.err;
  int32_t line_number = 2;
  if (!env.quiet) put(err, BANNER);
  if (argc < 3) {
    put(err, USAGE);
    return EXIT_FAILED;
  }

  auto cx = std::make_unique<Conversion>();
  for (int i = 3; i < argc; ++i) apply_option(cx->settings, argv[i]);

  InputFile input(argv[1]);
  if (input.fd() < 0) {
    put(err, OPEN_ERROR);
    advise(env, Failure::open_input, argv[1], input.error());
    return EXIT_FAILED;
  }
  auto in = std::make_unique<LineReader>(input.fd());
  std::string_view line;
  if (!in->next_line(line) || line != HEADER_LINE) {
    if (in->read_failed()) {
      report_read_error(env, argv[1], in->error());
    } else {
      put(err, INCOMPATIBLE);
      advise(env, Failure::input_header, argv[1], 0);
    }
    return EXIT_FAILED;
  }
  in->next_line(line);  // the second line is skipped unexamined

  const char* output_name = argv[2];
  const OutputKind output_kind = output_kind_for(output_name);
  const std::string_view output = output_path(output_kind, output_name, env.devices);
  const auto opened = cx->out.open_output(output_kind, output_name, env.devices, input.fd());
  if (opened != OutputChannel::OpenStatus::ok) {
    put(err, OUTPUT_ERROR);
    advise(env, open_failure(opened, output_kind), output, cx->out.error());
    return EXIT_FAILED;
  }

  // A plot to a device takes minutes to hours: show how far it is.  The
  // total comes from a first pass, so only a regular file (a pipe would be
  // drained by it) gets the line.
  struct stat input_status;
  const bool show_progress = env.progress_allowed && cx->out.is_device() &&
                             ::fstat(input.fd(), &input_status) == 0 && S_ISREG(input_status.st_mode);
  const int64_t stream_bytes = show_progress ? measure_stream(argv[1], cx->settings, env.stop_requests) : -1;
  Progress progress(err, show_progress, stream_bytes, Progress::Clock::now());
  std::optional<ProgressTicker> ticker;
  if (progress.enabled()) ticker.emplace(progress, [&out = cx->out] { return out.sent(); }, ::fileno(err));

  cx->out.set_stop_requests(env.stop_requests);
  convert_lines(*cx, *in, env.quiet ? nullptr : err, line_number, env.stop_requests,
                progress.enabled() ? &progress : nullptr);
  const bool interrupted = env.stop_requests != nullptr && *env.stop_requests != 0;

  // What was converted is delivered and a terminal's settings restored,
  // whatever ended the loop; the line goes on while the device drains.
  const bool written = cx->out.close_output();
  ticker.reset();
  progress.finish(cx->out.sent(), Progress::Clock::now());
  if (interrupted) {
    put(err, INTERRUPTED);
    return EXIT_FAILED;
  }
  if (!written) {
    report_write_error(env, output, cx->out.error());
    return EXIT_FAILED;
  }
  if (in->read_failed()) {
    report_read_error(env, argv[1], in->error());
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace kmf2pl
