// kmf2pl --send STREAM OUTPUT: a saved stream goes out byte for byte, one
// that the strict reader refuses is not sent at all, --resume counts the
// stream's lines and sends the conversion's own preamble, and on a plotter
// the handshake and the stop work as for a conversion.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plotter_sim.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::read_file;
using test::run_program;
using test::TempDir;

// The path depends on the profile alone, so a second call with the same profile in the same
// directory writes to the same file. The check is EXPECT and not ASSERT because a fatal assertion
// can only stand in a function that returns void.
std::string generated(const TempDir& dir, const std::string& profile, const std::string& size) {
  const std::string path = dir.file(profile + ".kmf");
  const std::string command = test::cat("'", KMF_GEN_BINARY, "' ", profile, " ", size, " '", path, "' 7 >/dev/null");
  EXPECT_EQ(std::system(command.c_str()), 0);
  return path;
}

// The stream a conversion writes, with these options.
std::string converted(const TempDir& dir, const std::string& in, const std::vector<std::string>& options = {}) {
  // Every call writes to this one name and hands back the contents. A test that needs the stream
  // as a file must save the returned string under another name, or the next call replaces it.
  const std::string out = dir.file("converted.plt");
  std::vector<std::string> args{in, out};
  args.insert(args.end(), options.begin(), options.end());
  EXPECT_EQ(test::run(args).status, 0);
  return read_file(out);
}

TEST(Send, AStreamGoesOutByteForByteWithNoBanner) {
  TempDir dir;
  const std::string in = generated(dir, "mixed", "0.01");
  // Saved as mixed.plt, apart from the converted.plt that the helper reuses.
  const std::string stream = dir.write("mixed.plt", converted(dir, in));
  const std::string out = dir.file("out.plt");
  auto r = run_program({"--send", stream, out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Compared inside EXPECT_TRUE so that a failure does not print two whole streams.
  EXPECT_TRUE(read_file(out) == read_file(stream));

  // One from another program: commands the converter never writes, a
  // print of a CR and of an LF, an empty print, and no initialisation.
  const std::string other = "H\r\nJ2\r\nC100,100,50,0,360,10\r\nP\r\r\nP\n\r\nP\r\nPAB\r\n\r\nD0,0,10,10,\r\nL-3\r\n";
  // Here the flag comes after the stream, so its place among the arguments is free. The output
  // still holds the stream sent before, and the comparison below also shows that nothing of it is
  // left.
  r = run_program({dir.write("other.plt", other), "--send", out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(out), other);

  // Nothing at all is a stream too.
  r = run_program({"--send", dir.write("empty.plt", ""), out});
  EXPECT_EQ(r.status, 0);
  // The output held the previous stream until now, so an empty result means it was really emptied
  // and not merely left alone.
  EXPECT_EQ(read_file(out), "");
}

TEST(Send, AStreamTheStrictReaderRefusesIsNotSent) {
  TempDir dir;
  // The old contents serve as a marker: they survive only if the output is left untouched until
  // the stream has been checked.
  const std::string out = dir.write("out.plt", "kept");
  struct Case {
    std::string stream;
    std::string fault;
  };
  // Each stream begins with a good line and fails in the second, so a program that checked while
  // sending would already have written the first. Bytes count from 1 at the command letter: in
  // "D1,x" the x is byte 4.
  const Case cases[] = {
      {"M1,2\r\nZ9\r\n", "line 2: unknown command \"Z\""},
      {"M1,2\r\nD1,x\r\n", "line 2: malformed D command: unexpected \"x\" at byte 4"},
      {"^IN\r\nM1,2", "line 2: the stream is cut off in the middle of a command (no CR LF)"},
      {"^IN\r\nJ9\r\n", "line 2: malformed J command: pen holder 9 out of range 0 to 8"},
  };
  for (const Case& c : cases) {
    const std::string stream = dir.write("bad.plt", c.stream);
    const auto r = run_program({"--send", stream, out});
    EXPECT_EQ(r.status, 1) << c.fault;
    EXPECT_EQ(r.err, test::cat("kmf2pl: --send: ", stream, ": ", c.fault, "\n"));
    EXPECT_EQ(read_file(out), "kept");
  }
}

TEST(Send, FaultsOfTheCommandLineAreNamedAndNothingIsSent) {
  TempDir dir;
  // Two command lines: --resume=2 is the last count accepted, and --resume=3 is one too many.
  const std::string stream = dir.write("s.plt", "^IN\r\nM1,2\r\n");
  const std::string out = dir.file("out.plt");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The expected text is all of the standard error output, so a banner or a second message would
  // fail the case too.
  const Case cases[] = {
      {{"--send"}, "kmf2pl: --send needs a stream and an output\nUsage | kmf2pl --send STREAM OUTPUT [long options]\n"},
      {{"--send", stream}, "kmf2pl: --send needs a stream and an output\nUsage | kmf2pl --send STREAM OUTPUT [long options]\n"},
      {{"--send", stream, out, "-W0.5"},
       "kmf2pl: --send: \"-W0.5\": a saved stream is sent as it is, without conversion options\n"},
      {{"--send", dir.file("missing.plt"), out},
       test::cat("kmf2pl: --send: cannot open ", dir.file("missing.plt"), " (No such file or directory)\n")},
      {{"--send", dir.path(), out},
       test::cat("kmf2pl: --send: ", dir.path(), " is not a regular file: a stream is checked whole before it is sent\n")},
      {{"--send", stream, stream}, test::cat("kmf2pl: --send: the output ", stream, " is the stream itself\n")},
      {{"--send", stream, dir.file("no/such/folder")},
       test::cat("kmf2pl: --send: cannot open the output ", dir.file("no/such/folder"), " (No such file or directory)\n")},
      {{"--send", stream, out, "--handshake=query"},
       test::cat("kmf2pl: --handshake=query: ", out, " is not a serial device\n")},
      {{"--send", stream, out, "--block=100"}, "kmf2pl: --block needs --handshake=query\n"},
      {{"--send", stream, out, "--resume=3"}, "kmf2pl: --resume=3: the stream has only 2 command lines\n"},
  };
  for (const Case& c : cases) {
    const auto r = run_program(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // This guards the case that names the stream as its own output: opening it for writing before
  // comparing the two files would have emptied it.
  EXPECT_EQ(read_file(stream), "^IN\r\nM1,2\r\n");
  // At the very end there is nothing to send, and nothing is wrong.
  const auto r = run_program({"--send", stream, out, "--resume=2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Not even the preamble is written when no command line is left to follow it.
  EXPECT_EQ(read_file(out), "");
}

TEST(Send, ResumingASavedStreamSendsWhatResumingTheConversionSends) {
  TempDir dir;
  for (const std::string profile : {"fill", "text"}) {
    const std::string in = generated(dir, profile, "0.004");
    const std::string full = converted(dir, in);
    const std::string stream = dir.write(profile + ".plt", full);
    const int64_t lines = test::count_lines(full);
    // The points cover the whole stream, the first few lines, the middle, the last line alone, and
    // the end, where nothing remains.
    for (const int64_t n : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{17}, lines / 3, lines / 2, lines - 1, lines}) {
      SCOPED_TRACE(test::cat(profile, " from ", n));
      const std::string resume = test::cat("--resume=", n);
      const std::string out = dir.file("sent.plt");
      const auto r = run_program({"--send", stream, out, resume});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // The expected bytes come from a fresh conversion with the same --resume. It overwrites
      // converted.plt, which does no harm because the stream being sent is a separate file.
      EXPECT_TRUE(read_file(out) == converted(dir, in, {resume}));
    }
  }
}

TEST(Send, OnAPlotterTheHandshakeAndTheStopWorkAsForAConversion) {
  TempDir dir;
  const std::string stream = dir.write("fill.plt", converted(dir, generated(dir, "fill", "0.003")));
  const std::string full = read_file(stream);
  // starts[n] is the offset at which line n begins, counted from 0, so the first n lines are the
  // bytes before starts[n] and the rest begins there.
  const std::vector<size_t> starts = test::line_starts(full);

  test::PlotterTraits traits;
  // A buffer far smaller than the stream, so that the plot cannot fit in one go and has to wait
  // for room.
  traits.buffer = 256;
  {
    test::SimulatedPlotter plotter(traits);
    test::ProgramRun program({"--send", stream, plotter.device(), "--handshake=query", "--handshake-timeout=60"});
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(program.err(), "");
    // The report is taken only after the program has ended, so it covers everything that was sent.
    const test::PlotterReport report = plotter.finish();
    EXPECT_TRUE(report.received == full);
    EXPECT_EQ(report.overflow, 0);
  }

  // Stopped: the line is completed and the pen raised; the stop line's
  // command goes on with --send.
  traits.drain_rate = 2000;
  const std::vector<std::string> options{"--handshake=query", "--handshake-timeout=60"};
  const test::StoppedRun stopped = test::stop_at_first_question(traits, {"--send", stream}, options, {SIGINT});
  ASSERT_TRUE(stopped.asked);
  EXPECT_EQ(stopped.status, 1);
  const std::string& got = stopped.plotter.received;
  // Without this guard, a shorter result would make size() - 6 wrap around and substr throw.
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got.substr(got.size() - 6), "R0,0\r\n");
  // The pen-up line is not part of the stream and is left out of the count: five stream lines and
  // R0,0 make six received, and the run must resume from 5.
  const int64_t lines = test::count_lines(got) - 1;
  EXPECT_TRUE(got.substr(0, got.size() - 6) == full.substr(0, starts[lines]));
  EXPECT_EQ(stopped.err, test::cat("kmf2pl: interrupted.\nkmf2pl: ", lines,
                                   lines == 1 ? " command line sent" : " command lines sent", "; to go on: ",
                                   KMF2PL_PROGRAM_NAME, " --send ", stream, " ", stopped.device,
                                   " --handshake=query --handshake-timeout=60 --resume=", lines, "\n"));
  // Reads the count back from the message itself, the number a user would go on with.
  const test::StopLine stop = test::stop_line_of(stopped.err);
  EXPECT_EQ(stop.lines, lines);

  // The rest, into a file: the two parts are the whole stream.
  const std::string rest = dir.file("rest.plt");
  const auto r = run_program({"--send", stream, rest, test::cat("--resume=", lines)});
  EXPECT_EQ(r.status, 0);
  const std::string tail = full.substr(starts[lines]);
  const std::string third = read_file(rest);
  // The resumed output may start with a preamble, so it can be longer than the tail, and only its
  // end is compared.
  ASSERT_GE(third.size(), tail.size());
  EXPECT_TRUE(third.substr(third.size() - tail.size()) == tail);
}

}  // namespace
}  // namespace kmf2pl
