// The check as a whole: inputs that cannot be checked, the summary line,
// --quiet, and the program's --check.
#include "check/check_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/plot_model.h"
#include "check_support.h"
#include "test_support.h"

namespace kmf2pl::check {
namespace {

using kmf2pl::test::read_file;
using kmf2pl::test::TempDir;

// The status is the exit code, or 128 plus the signal number when a signal ended the program.
struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The built program, its standard output and error each into a file (or
// standard output into out_path when one is given).
ProgramResult run_program(const std::vector<std::string>& args, const TempDir& dir, const std::string& out_path = {}) {
  const std::string out = out_path.empty() ? dir.file("stdout") : out_path, err = dir.file("stderr");
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor
  // flushes its copied stdio buffers a second time. Status 126 means that an output file could not
  // be opened, 127 that the program could not be started.
  if (pid == 0) {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out_fd < 0 || err_fd < 0) ::_exit(126);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // execv wants pointers to non-const char and a null pointer at the end. The pointers borrow
    // from args, which lives until the program replaces the child.
    std::vector<char*> argv{const_cast<char*>(KMF2PL_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KMF2PL_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by signal 9 would give 137. Standard output sent to a path of the caller's
  // choice is not read back: /dev/full, for one, would deliver zero bytes without end.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out_path.empty() ? read_file(out) : "",
          read_file(err)};
}

// Each case must end with status 2, its message on standard error and nothing on standard output,
// so a script can tell an unreadable input from one with findings, which gives 1.
TEST(CheckRun, InputsThatCannotBeChecked) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string missing = dir.file("missing.kmf");
  // The leading space of the expected first line is left out here; that alone makes it another
  // kind of file.
  const std::string wrong = dir.write("wrong.kmf", "Kestro KMF file\nI,0,\n");
  const std::string empty = dir.write("empty.kmf", "");
  const Case cases[] = {
      {{}, "kmf2pl: --check needs an input: kmf2pl --check INPUT [OUTPUT] [options]\n"},
      {{missing}, "kmf2pl: cannot open \"" + missing + "\": No such file or directory\n"},
      {{dir.path()}, "kmf2pl: \"" + dir.path() + "\" is a directory, not a KMF file\n"},
      {{wrong, "-W0"}, "kmf2pl: \"" + wrong + "\" is no KMF file: its first line is not \" Kestro KMF file\"\n"},
      {{empty}, "kmf2pl: \"" + empty + "\" is no KMF file: its first line is not \" Kestro KMF file\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = run_program(args, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CheckRun, SummaryLine) {
  struct Case {
    std::string records;
    std::vector<std::string> options;
    std::string summary;
  };
  // Record coordinates are hundredths of a millimetre with y running down from 295 mm: y 1000 lies
  // at 285.0 and y 5000 at 245.0. That is too high for A4 landscape, which is 210 mm high; -Y-1000
  // lowers the drawing by 100 mm and the sheet joins the list. In the third case x -1000 lies left
  // of the origin, so no sheet fits.
  const Case cases[] = {
      {"I,0,\nA,4,0,0,1,\nL,4,1000,1000,5000,5000,\nE\n",
       {},
       "in.kmf: no findings; drawing 40.0 x 40.0 mm, x 10.0 to 50.0 and y 245.0 to 285.0 mm from the plotter's "
       "origin; fits A4 portrait, A3 portrait, A3 landscape; 1 pen change; estimated plotting time 0:00:05\n"},
      {"I,0,\nA,4,0,0,1,\nL,4,1000,1000,5000,5000,\nE\n",
       {"-Y-1000"},
       "in.kmf: no findings; drawing 40.0 x 40.0 mm, x 10.0 to 50.0 and y 145.0 to 185.0 mm from the plotter's "
       "origin; fits A4 portrait, A4 landscape, A3 portrait, A3 landscape; 1 pen change; estimated plotting time "
       "0:00:04\n"},
      {"I,0,\nA,4,0,0,1,\nL,4,-1000,1000,5000,5000,\nA,4,0,0,2,\nL,4,1,1,2,2,\nE\n",
       {"-Z"},
       "in.kmf: 1 finding; drawing 60.0 x 50.0 mm, x -10.0 to 50.0 and y 245.0 to 295.0 mm from the plotter's "
       "origin; fits no A4 or A3 sheet; 2 pen changes; estimated plotting time 0:00:08\n"},
      {"I,0,\nE\n",
       {"-C92345678", "-W0.5"},
       "in.kmf: 1 finding; nothing drawn; 0 pen changes; estimated plotting time 0:00:00\n"},
      // A pen holder the plotter lacks: the model takes no such pen line.
      {"I,0,\nL,4,1,1,2,2,\nE\n",
       {"-C9"},
       "in.kmf: 1 finding; drawing 0.0 x 0.0 mm, x 0.0 to 0.0 and y 295.0 to 295.0 mm from the plotter's origin; fits "
       "A4 portrait, A3 portrait, A3 landscape; 0 pen changes; estimated plotting time 0:00:02; 1 stream line the "
       "plotter model does not take\n"},
  };
  for (const Case& c : cases) {
    const test::CheckOutput r = test::check_records(c.records, c.options);
    EXPECT_EQ(r.summary, c.summary) << c.records;
  }
}

TEST(CheckRun, QuietLeavesOutTheSummary) {
  const std::string input = std::string(kmf2pl::test::KMF_HEAD) + "I,0,\nQ\nE\n";
  const test::CheckOutput loud = test::check_contents(input);
  const test::CheckOutput quiet = test::check_contents(input, {}, true);
  EXPECT_EQ(loud.findings, test::at(4, "\"Q\" is no record letter, so the line is skipped"));
  EXPECT_EQ(quiet.findings, loud.findings);
  EXPECT_NE(loud.summary, "");
  EXPECT_EQ(quiet.summary, "");
  // Leaving out the summary must not change the status: there is still a finding.
  EXPECT_EQ(quiet.status, 1);
}

// The program sends nothing, creates no output, echoes no comment and
// writes no banner; findings and the summary go to standard output.
TEST(CheckRun, TheProgramChecks) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(kmf2pl::test::KMF_HEAD) + "I,0,\n%,-1,note,\nL 4 1 2\nE\n");
  // An output path and a pen width are given as for a conversion; the check must accept both and
  // still leave the output uncreated.
  const ProgramResult r = run_program({"--check", in, dir.file("out.plt"), "-W0.5"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // Only the first line is compared, as the summary follows it. If there were no line feed, npos +
  // 1 would be 0 and the text empty, so the comparison would fail rather than pass by accident.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            in +
                ":5: warning: numbers separated by \" \" instead of commas: only a comma ends a field, so \"4 1 2\" is "
                "not read\n");
  EXPECT_FALSE(kmf2pl::test::file_exists(dir.file("out.plt")));
  // The options now come after the input, with --check last, so their place on the command line
  // must not matter.
  const ProgramResult quiet = run_program({in, "--quiet", "--check"}, dir);
  EXPECT_EQ(quiet.status, 1);
  // A finding has the line number right after the path's colon, so the path with a colon and a
  // blank can only begin a summary.
  EXPECT_EQ(quiet.out.find(in + ": "), std::string::npos);  // no summary line
  const std::string clean = dir.write("clean.kmf", std::string(kmf2pl::test::KMF_HEAD) + "I,0,\nE\n");
  EXPECT_EQ(run_program({"--check", clean}, dir).status, 0);
}

// /dev/full can be opened, but each write to it fails for lack of space. The input has no finding,
// so the summary alone has to bring out the error, and the status must be 2 and not the 0 of a
// check without findings.
TEST(CheckRun, FindingsThatCannotBeWrittenFailTheCheck) {
  if (!kmf2pl::test::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(kmf2pl::test::KMF_HEAD) + "I,0,\nE\n");
  const ProgramResult r = run_program({"--check", in}, dir, "/dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kmf2pl: writing the findings failed: No space left on device\n");
}

// A stop request (SIGINT, SIGTERM) ends the check at the next line, with
// no summary: what was checked is not all there is.
TEST(CheckRun, StopRequestEndsTheCheck) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(kmf2pl::test::KMF_HEAD) + "I,0,\nQ\nE\n");
  char* out_text = nullptr;
  size_t out_size = 0;
  char* err_text = nullptr;
  size_t err_size = 0;
  // The request is there before the first line is read, so the finding that "Q" would give must
  // not appear either.
  const volatile std::sig_atomic_t stop = 1;
  CheckEnvironment env;
  env.out = open_memstream(&out_text, &out_size);
  env.err = open_memstream(&err_text, &err_size);
  env.stop_requests = &stop;
  EXPECT_EQ(run_check({in.c_str()}, env), CHECK_NOT_READ);
  // Closing a memory stream flushes it and brings its pointer and size up to date, so both are
  // closed before the texts are read. The buffers belong to the caller and are freed below.
  std::fclose(env.out);
  std::fclose(env.err);
  EXPECT_EQ(std::string(out_text, out_size), "");
  EXPECT_EQ(std::string(err_text, err_size), "kmf2pl: the check of \"" + in + "\" was interrupted\n");
  free(out_text);
  free(err_text);
}

// The model reads the stream the same in any pieces: lines split between
// two calls, and a print command whose character is a CR or an LF.
TEST(PlotModel, StreamInPieces) {
  // "P\r\r\n" prints a CR and "P\n\r\n" prints an LF, while "P\r\n" is a print command without a
  // character, ended by its own line end. A plain search for CR LF would cut the first of them one
  // byte early.
  const std::string stream = "^IN\r\nJ1\r\nM0,0\r\nD400,0,400,400\r\nP\r\r\nP\n\r\nP\r\nJ2\r\nD0,0\r\nH\r\n";
  // Holder 8 is in the carriage at the start, so J1 and J2 are two pen changes.
  StreamModel whole(8);
  whole.feed(stream);
  const PlotFigures expected = whole.figures();
  EXPECT_EQ(expected.unread_lines, 0);
  EXPECT_EQ(expected.pen_changes, 2);
  // The two characters take a 3 mm cell each, and the last line draws back
  // from where they leave the pen.
  EXPECT_DOUBLE_EQ(expected.max_x_mm, 16);
  // The cuts include 0 and the full size, so an empty piece comes first once and last once; those
  // between split line ends and print commands at each byte.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    StreamModel pieces(8);
    pieces.feed(stream.substr(0, cut));
    pieces.feed(stream.substr(cut));
    const PlotFigures f = pieces.figures();
    EXPECT_EQ(f.pen_changes, expected.pen_changes) << cut;
    EXPECT_EQ(f.unread_lines, 0) << cut;
    // Exact equality of doubles is right here: the same commands in the same order must add up to
    // the same bits.
    EXPECT_EQ(f.seconds, expected.seconds) << cut;
    EXPECT_EQ(f.sheets, expected.sheets) << cut;
  }
}

}  // namespace
}  // namespace kmf2pl::check
