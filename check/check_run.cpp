#include "check/check_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "check/argument_check.h"
#include "check/findings.h"
#include "check/line_check.h"
#include "check/plot_check.h"
#include "check/plot_model.h"
#include "check/summary.h"
#include "lines/line_reader.h"
#include "program/long_options.h"
#include "program/options.h"
#include "program/run.h"
#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "records/tokenizer.h"

namespace kmf2pl::check {
namespace {

constexpr char CTRL_Z = '\x1a';

class InputFile {
 public:
  explicit InputFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::fstat(fd_, &status_) != 0) status_.st_mode = 0;
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }
  bool is_directory() const { return fd_ >= 0 && S_ISDIR(status_.st_mode); }
  bool is_regular() const { return fd_ >= 0 && S_ISREG(status_.st_mode); }

 private:
  int fd_;
  struct stat status_ {};
};

// Line numbers as an editor counts them.  The reader hands out at most
// LINE_CHARS characters at a time, the rest of a longer line in the next
// read; and a line that holds a NUL byte ends there, its rest unread.
class LineNumbers {
 public:
  explicit LineNumbers(Findings& findings) : findings_(findings) {}

  // The number of the line the read begins or continues.
  int64_t next(std::string_view read) {
    if (continues_) {
      // A line of exactly LINE_CHARS characters leaves only its line feed
      // to the next read, which is no record: nothing is lost.
      if (!long_line_reported_ && read != "\n") {
        findings_.at(line_, "the line is longer than " + std::to_string(LINE_CHARS) +
                                " characters: the rest is read as a line of its own");
        long_line_reported_ = true;
      }
    } else {
      if (cut_at_nul_ && line_ > 2) {
        findings_.at(line_, "the line holds a NUL byte: the rest of the line after it is not read");
      }
      ++line_;
      long_line_reported_ = false;
    }
    const bool ended = !read.empty() && read.back() == '\n';
    continues_ = !ended && read.size() == LINE_CHARS;
    cut_at_nul_ = !ended && read.size() < LINE_CHARS;
    return line_;
  }
  int64_t last() const { return line_; }

 private:
  Findings& findings_;
  int64_t line_ = 0;
  bool continues_ = false;
  bool cut_at_nul_ = false;
  bool long_line_reported_ = false;
};

// A Ctrl-Z ends the input as the file's end would; one with more than line
// ends after it ends a file that goes on.  Looked for in a second pass, so
// only in a regular file.
void check_ctrl_z(const InputFile& input, Findings& findings) {
  if (!input.is_regular()) return;
  char buffer[64 * 1024];
  int64_t line = 1;
  bool found = false;
  off_t offset = 0;
  for (ssize_t got; (got = ::pread(input.fd(), buffer, sizeof buffer, offset)) > 0; offset += got) {
    for (const char c : std::string_view(buffer, static_cast<size_t>(got))) {
      if (found && c != CTRL_Z && c != '\r' && c != '\n') {
        findings.at(line, "a Ctrl-Z byte ends the input here: the rest of the file is not read");
        return;
      }
      if (c == CTRL_Z) found = true;
      if (!found && c == '\n') ++line;
    }
  }
}

void check_skipped_line(std::string_view line, int64_t n, Findings& findings) {
  if (line.size() < 2 || COMMAND_LETTERS.find(line[0]) == std::string_view::npos || line[1] != ',') return;
  findings.at(n, "the second line is skipped unread, as the title of the file, but it looks like a record: " +
                     quoted(line.substr(0, line.size() - (line.back() == '\n' ? 1 : 0))));
}

// A path in a message, whole.
std::string path_text(const char* path) { return quoted(path, std::string_view(path).size()); }

int cannot_read(const CheckEnvironment& env, const std::string& message) {
  std::fprintf(env.err, "kmf2pl: %s\n", message.c_str());
  return CHECK_NOT_READ;
}

// Takes the optimised stream, when the check has one, and keeps nothing.
class Discard : public ByteOutput {
 public:
  void write(std::string_view) override {}
};

struct RecordLoop {
  Conversion& cx;
  LineReader& in;
  Findings& findings;
  LineNumbers& numbers;
  StreamModel& model;
  StreamRewriter* optimiser = nullptr;
  bool sent = false;
  bool optimiser_failed = false;

  void feed(std::string_view stream) {
    model.feed(stream);
    if (optimiser != nullptr && !optimiser_failed) optimiser_failed = !optimiser->feed(stream);
  }

  // Returns false when a stop was requested.
  bool run(const volatile std::sig_atomic_t* stop_requests) {
    std::string stream;
    cx.out.open_capture(stream);
    PlotCheck plot(findings);
    LineFields fields;
    std::string_view line;
    while (in.next_line(line)) {
      if (stop_requests != nullptr && *stop_requests != 0) return false;
      const int64_t n = numbers.next(line);
      if (!split_padded_record(line, cx.record)) {
        check_no_record(line, n, findings);
        continue;
      }
      check_record_line(line, cx.record, n, findings, fields);
      plot.before(cx.record, n, cx);
      dispatch_command(cx, cx.record);
      plot.after(cx.record, n, cx);
      if (!stream.empty()) {
        feed(stream);
        stream.clear();
        sent = true;
      }
    }
    plot.end(numbers.last(), sent);
    cx.out.close_output();
    return true;
  }
};

// The optimiser's part of the check: the figures of the optimised stream,
// or why there are none.
struct OptimisedFigures {
  OptimiseSettings settings;
  Discard discard;
  std::unique_ptr<StreamRewriter> optimiser;

  // After the loop: a plot the optimiser refuses is a finding.
  void finish(RecordLoop& loop, Findings& findings) {
    if (optimiser == nullptr) return;
    if (!loop.optimiser_failed) loop.optimiser_failed = !optimiser->finish();
    if (loop.optimiser_failed) findings.general(optimise_option_text(settings) + ": " + optimiser->error());
  }
  std::string line(const char* path) const {
    if (optimiser == nullptr || !optimiser->error().empty()) return {};
    return std::string(path) + ": " + optimise_option_text(settings) + ": " + optimiser->savings() + "\n";
  }
};

}  // namespace

int run_check(const std::vector<const char*>& given, const CheckEnvironment& env) {
  OptimisedFigures optimised;
  std::string fault;
  const std::vector<const char*> args = take_optimise_options(given, optimised.settings, fault);
  if (!fault.empty()) return cannot_read(env, fault);
  if (args.empty()) return cannot_read(env, "--check needs an input: kmf2pl --check INPUT [OUTPUT] [options]");
  const char* const path = args[0];
  InputFile input(path);
  if (input.fd() < 0) return cannot_read(env, "cannot open " + path_text(path) + ": " + std::strerror(errno));
  if (input.is_directory()) return cannot_read(env, path_text(path) + " is a directory, not a KMF file");

  auto in = std::make_unique<LineReader>(input.fd());
  Findings findings(env.out, path);
  LineNumbers numbers(findings);
  std::string_view line;
  if (!in->next_line(line) || line != HEADER_LINE) {
    if (in->read_failed())
      return cannot_read(env, "reading " + path_text(path) + " failed: " + std::strerror(in->error()));
    return cannot_read(env, path_text(path) + " is no KMF file: its first line is not \" Kestro KMF file\"");
  }
  numbers.next(line);

  auto cx = std::make_unique<Conversion>();
  const CheckArguments arguments = split_arguments(std::span(args).subspan(1));
  for (std::string_view option : arguments.options) apply_option(cx->settings, option);
  check_arguments(arguments, findings);

  if (in->next_line(line)) check_skipped_line(line, numbers.next(line), findings);
  StreamModel model(cx->settings.pen_table[WHITE]);
  RecordLoop loop{*cx, *in, findings, numbers, model};
  if (optimised.settings.mode != OptimiseMode::off) {
    if (env.make_optimiser == nullptr) {
      return cannot_read(env, optimise_option_text(optimised.settings) + ": this program has no optimiser");
    }
    optimised.optimiser = env.make_optimiser(optimised.settings, cx->settings.pen_table[WHITE], optimised.discard);
    loop.optimiser = optimised.optimiser.get();
  }
  if (!loop.run(env.stop_requests)) return cannot_read(env, "the check of " + path_text(path) + " was interrupted");
  optimised.finish(loop, findings);
  if (in->read_failed())
    return cannot_read(env, "reading " + path_text(path) + " failed: " + std::strerror(in->error()));
  check_ctrl_z(input, findings);

  if (!env.quiet) {
    const std::string summary = summary_line(path, findings.count(), model.figures());
    std::fputs(summary.c_str(), env.out);
    std::fputs(optimised.line(path).c_str(), env.out);
  }
  // Findings that did not reach their reader (a full disk, a closed pipe)
  // are no check.
  if (std::fflush(env.out) != 0 || std::ferror(env.out)) {
    return cannot_read(env, std::string("writing the findings failed: ") + std::strerror(errno));
  }
  return findings.count() == 0 ? CHECK_CLEAN : CHECK_FINDINGS;
}

}  // namespace kmf2pl::check
