#include "driver/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "driver/line_reader.h"
#include "driver/options.h"
#include "driver/progress.h"
#include "metafile/conversion.h"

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

// Reading or writing that fails part way is not the end of the plot: it is
// reported with the system's reason and the run fails.
void report_read_error(std::FILE* err, int error) {
  std::fprintf(err, "KMF file read error (%s).\n", std::strerror(error));
}
void report_write_error(std::FILE* err, int error) {
  std::fprintf(err, "KMF2LP : Output write error (%s).\n", std::strerror(error));
}

class InputFile {
 public:
  explicit InputFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    // A directory opens but holds no lines: it is no input file.
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

OutputKind output_kind_for(std::string_view name) {
  if (name == "PRN") return OUT_PRN;
  if (name == "AUX") return OUT_AUX;
  if (name == "NUL") return OUT_NUL;
  return OUT_FILE;
}

}  // namespace

bool convert_lines(Conversion& cx, LineReader& in, std::FILE* err, int32_t& line_number,
                   const volatile std::sig_atomic_t* stop_requests, Progress* progress) {
  std::string_view line;
  const int32_t first_line = line_number;
  for (;;) {
    if (cx.out.failed()) return false;
    if (stop_requests != nullptr && *stop_requests != 0) return false;
    if (!in.next_line(line)) return true;
    ++line_number;
    if (err != nullptr && !line.empty() && line[0] == '%') {
      if (progress != nullptr) progress->clear();
      std::fprintf(err, "%d%%", static_cast<int>(line_number));
      if (line.size() > COMMENT_TEXT_START) put(err, line.substr(COMMENT_TEXT_START));
    }
    split_padded_record(cx, line);
    if (progress != nullptr) progress->update(line_number - first_line);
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
    return EXIT_FAILED;
  }
  auto in = std::make_unique<LineReader>(input.fd());
  std::string_view line;
  if (!in->next_line(line) || line != HEADER_LINE) {
    if (in->read_failed()) {
      report_read_error(err, in->error());
    } else {
      put(err, INCOMPATIBLE);
    }
    return EXIT_FAILED;
  }
  in->next_line(line);  // the second line is skipped unexamined

  const char* output_name = argv[2];
  if (cx->out.open_output(output_kind_for(output_name), output_name, env.devices, input.fd()) !=
      OutputChannel::OpenStatus::ok) {
    put(err, OUTPUT_ERROR);
    return EXIT_FAILED;
  }

  // A plot to a device takes minutes to hours: show how far it is.  The
  // total comes from a first pass, so only a regular file (a pipe would be
  // drained by it) gets the line.
  struct stat input_status;
  const bool show_progress = env.progress_allowed && cx->out.is_device() &&
                             ::fstat(input.fd(), &input_status) == 0 && S_ISREG(input_status.st_mode);
  Progress progress(err, show_progress, show_progress ? count_records(argv[1]) : 0);

  cx->out.set_stop_requests(env.stop_requests);
  convert_lines(*cx, *in, env.quiet ? nullptr : err, line_number, env.stop_requests, &progress);
  const bool interrupted = env.stop_requests != nullptr && *env.stop_requests != 0;
  progress.clear();

  // What was converted is delivered and a terminal's settings restored,
  // whatever ended the loop.
  const bool written = cx->out.close_output();
  if (interrupted) {
    put(err, INTERRUPTED);
    return EXIT_FAILED;
  }
  if (!written) {
    report_write_error(err, cx->out.error());
    return EXIT_FAILED;
  }
  if (in->read_failed()) {
    report_read_error(err, in->error());
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace kmf2pl
