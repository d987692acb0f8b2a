// kmf2pl --optimize: the options and their faults, a drawing that stays the
// same mark for mark (the toolkit's model on the plain and the optimised
// stream), one pen change per pen, the memory budget refused before anything
// is sent, stops and resumes on an optimised plot, and the savings line.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"
#include "optimise/optimise_stage.h"
#include "plotter_sim.h"
#include "program/long_options.h"
#include "program/run.h"
#include "sinks/marks.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::read_file;
using test::run_program;
using test::TempDir;

// The holder the converter takes white's pen to be in before its first pen
// line, with the default pen table.
constexpr int FIRST_HOLDER = 8;
constexpr std::string_view BANNER = test::BANNER;

// A conversion in this process, as the program runs it, standard error
// discarded; the stream written.
std::string converted(const TempDir& dir, const std::string& in, const std::vector<std::string>& options = {}) {
  // Each call writes the same converted.plt in dir, so the next call replaces it. Callers keep the
  // returned text, and write it to a file of another name where they need a path.
  const std::string out = dir.file("converted.plt");
  std::vector<std::string> strings{"kmf2pl", in, out};
  strings.insert(strings.end(), options.begin(), options.end());
  // argv borrows the character pointers of strings, so strings must be complete before this loop:
  // adding to it later could move its elements and leave dangling pointers.
  std::vector<const char*> argv;
  for (const std::string& s : strings) argv.push_back(s.c_str());
  RunEnvironment env;
  env.err = std::fopen("/dev/null", "w");
  env.quiet = true;
  // The factory is set for plain conversions too; whether the stage is used then depends on the
  // options alone.
  env.make_optimiser = make_stream_optimiser;
  const int status = run_conversion(static_cast<int>(argv.size()), argv.data(), env);
  std::fclose(env.err);
  // A wrong status is recorded with the arguments but does not end the test: the file is still
  // read and returned.
  EXPECT_EQ(status, 0) << testing::PrintToString(strings);
  return read_file(out);
}

std::string generated(const TempDir& dir, const std::string& profile, const std::string& size) {
  // The file is named after the profile alone, so two sizes of one profile in the same folder
  // would overwrite each other.
  const std::string path = dir.file(profile + ".kmf");
  const std::string command = test::cat("'", KMF_GEN_BINARY, "' ", profile, " ", size, " '", path, "' 5 >/dev/null");
  EXPECT_EQ(std::system(command.c_str()), 0);
  return path;
}

const std::string DEMO = test::cat(KMF2PL_SOURCE_DIR, "/examples/demo.kmf");

struct Drawing {
  std::string path;
  // Whether every plot of it has one pen change per pen with pens: not so
  // for the random files, whose awkward records make lines the optimiser
  // keeps in place.
  bool pens_together = true;
};

// The inputs the drawing is compared on: the generated sets of many small
// files, random and clean, the benchmark's profiles at small sizes, and
// the demo.
std::vector<Drawing> drawings(const TempDir& dir) {
  std::vector<Drawing> inputs;
  // Without python3 the two sets of small files are left out and the comparison goes on with the
  // other inputs, rather than failing.
  if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
    // Each set goes into a folder of its own, made by the same command, with a fixed count and
    // seed. The second pass adds --clean.
    for (const bool clean : {false, true}) {
      const std::string set = dir.file(clean ? "clean" : "random");
      const std::string command = test::cat("mkdir '", set, "' && python3 '", KMF2PL_SOURCE_DIR, "/tools/gen-kmf' '",
                                            set, "' --count 24 --seed 23", clean ? " --clean" : "", " >/dev/null");
      EXPECT_EQ(std::system(command.c_str()), 0);
      // The clean flag doubles as pens_together: a file of the clean set must show one change per
      // pen, a random one need not.
      for (const std::string& path : test::files_in(set, ".kmf")) inputs.push_back({path, clean});
    }
  }
  // These inputs leave pens_together at its default of true, so the check on pen changes applies
  // to them as well.
  for (const auto& [profile, size] : {std::pair{"line", "0.02"}, {"fill", "0.03"}, {"text", "0.02"}, {"mixed", "0.05"}}) {
    inputs.push_back({generated(dir, profile, size)});
  }
  inputs.push_back({DEMO});
  return inputs;
}

// The pens that J lines take in one plot (a plot begins at "^IN"): only
// those that take another pen than the one held.
struct PlotPens {
  // In stream order and with repeats kept: a pen that comes back later stands here twice, which is
  // what the tests look for.
  std::vector<int> taken;
  // The pen held where the plot draws before its first move (from where
  // "^IN" left the pen, which is not known).
  std::optional<int> unplaced;
};

// Follows the held pen line by line. With holder 8 at the start, the lines J3, J3, J2 give taken =
// 3, 2, since the second J3 changes nothing. The list starts with one entry so that lines ahead of
// the first "^IN" have a place; a stream that begins with "^IN" therefore yields an empty first
// entry. The held pen is carried over from plot to plot, not reset.
std::vector<PlotPens> pens_taken(std::string_view stream) {
  std::vector<PlotPens> plots(1);
  bool moved = false;
  int held = FIRST_HOLDER;
  test::for_each_stream_line(stream, [&](std::string_view line) {
    if (line == "^IN") {
      plots.emplace_back();
      moved = false;
    }
    // The order of these two tests matters little, as a line starts with one letter, but moved
    // must be kept per plot: it is cleared at "^IN", and only the first D line before a move sets
    // unplaced.
    if (!line.empty() && (line[0] == 'M' || line[0] == 'H')) moved = true;
    if (!line.empty() && line[0] == 'D' && !moved && !plots.back().unplaced) plots.back().unplaced = held;
    // A lone "J" has no number to read and leaves the held pen as it is.
    if (line.size() < 2 || line[0] != 'J') return;
    // The view has no terminating NUL of its own, so atoi gets a copy of the text after the
    // letter.
    const int pen = std::atoi(std::string(line.substr(1)).c_str());
    if (pen != held) plots.back().taken.push_back(pen);
    held = pen;
  });
  return plots;
}

// Converts each input once plainly and once in each mode, and compares the marks on paper instead
// of the bytes, since the optimiser is free to reorder lines.
TEST(OptimisedRun, TheDrawingStaysTheSameMarkForMark) {
  TempDir dir;
  const std::vector<Drawing> inputs = drawings(dir);
  for (const Drawing& drawing : inputs) {
    const std::string& in = drawing.path;
    const std::string plain = converted(dir, in);
    // Both streams are read from the same starting state, so marks drawn before the first pen line
    // are put down to the same pen on both sides.
    const dxygl::StreamMarks plain_marks = dxygl::collect_marks(plain, dxygl::initial_state(FIRST_HOLDER));
    for (const std::string mode : {"--optimize", "--optimize=pens"}) {
      SCOPED_TRACE(in + " " + mode);
      const std::string optimised = converted(dir, in, {mode});
      const dxygl::StreamMarks marks = dxygl::collect_marks(optimised, dxygl::initial_state(FIRST_HOLDER));
      // Only the presence of a fault is compared: the optimised stream has other lines, so a fault
      // may well be found at another place.
      EXPECT_EQ(marks.fault.has_value(), plain_marks.fault.has_value());
      const dxygl::MarkDifference difference = dxygl::compare_marks(plain_marks.marks, marks.marks);
      // The message is built only when the expectation fails. It then shows the first missing
      // mark, or the first extra one if none is missing.
      EXPECT_TRUE(difference.same()) << difference.missing.size() << " missing, " << difference.extra.size()
                                     << " extra, the first: "
                                     << dxygl::describe(difference.missing.empty() ? difference.extra.front()
                                                                                   : difference.missing.front());
      // The one-change rule is asked of the pens mode alone; the plain --optimize run is held only
      // to the same marks.
      if (mode == std::string("--optimize=pens") && drawing.pens_together) {
        for (const PlotPens& plot : pens_taken(optimised)) {
          const std::vector<int>& pens = plot.taken;
          // The set drops repeats: 3, 1, 3 gives a set of two against a list of three, and fails.
          EXPECT_EQ(std::set<int>(pens.begin(), pens.end()).size(), pens.size()) << testing::PrintToString(pens);
        }
      }
    }
  }
}

// A plot that draws before its first move keeps that drawing first, and so
// its pen: the demo does not, the small drawing does (a line from where the
// pen was found in colour 2, then colours 3, 2 and 4).
TEST(OptimisedRun, PensComeInTheOrderGiven) {
  TempDir dir;
  // Kept as a small file of its own because its line from the starting position pins colour 2 to
  // the front, whatever order is asked for.
  const std::string unplaced = dir.write(
      "unplaced.kmf", test::cat(test::KMF_HEAD, "I,0,\nA,4,,,1,\nT,2,2000,2000,\nA,4,,,2,\nL,2,0,0,1000,1000,\n",
                                "A,4,,,1,\nL,2,3000,0,4000,1000,\nA,4,,,3,\nL,2,5000,0,6000,1000,\nE\n"));
  for (const std::string& in : {DEMO, unplaced}) {
    const std::string plain = converted(dir, in);
    // The orders differ in length on purpose. A short one such as 5 leaves the other pens unnamed,
    // and a long one may name pens that the drawing does not use.
    for (const std::vector<int>& order : {std::vector<int>{3, 1, 2}, {7, 6, 5, 4, 3, 2, 1}, {5}, {4, 3}}) {
      std::string value;
      // Puts a comma before each pen but the first, so 3, 1, 2 becomes "3,1,2" for the option.
      for (int pen : order) value += (value.empty() ? "" : ",") + std::to_string(pen);
      SCOPED_TRACE(in + " " + value);
      const std::string optimised = converted(dir, in, {"--optimize=pens", "--pen-order=" + value});
      const auto plain_marks = dxygl::collect_marks(plain, dxygl::initial_state(FIRST_HOLDER)).marks;
      const auto marks = dxygl::collect_marks(optimised, dxygl::initial_state(FIRST_HOLDER)).marks;
      EXPECT_TRUE(dxygl::compare_marks(plain_marks, marks).same());
      int plots_with_pens = 0;
      for (const PlotPens& plot : pens_taken(optimised)) {
        const std::vector<int>& pens = plot.taken;
        // A plot without a pen change, such as the empty entry ahead of a leading "^IN", has no
        // order to check. The counter makes sure that the loop did not pass over all of them.
        if (pens.empty()) continue;
        ++plots_with_pens;
        // The pen that draws before the first move, the pens of the order
        // that the plot uses, in that order, then the others.
        std::vector<int> expected;
        // Takes a pen only if the plot changes to it and it is not in the list yet. With order
        // 3,1,2, pens 2,3,4 and pen 2 drawing before the first move, the list grows to 2, then 3,
        // skips 1 as unused and 2 as present, and ends with 4.
        const auto add = [&](int pen) {
          if (std::find(pens.begin(), pens.end(), pen) != pens.end() &&
              std::find(expected.begin(), expected.end(), pen) == expected.end()) {
            expected.push_back(pen);
          }
        };
        // If the plot never changes to this pen, because it was already held at the start, add
        // leaves it out and the order alone decides.
        if (plot.unplaced) add(*plot.unplaced);
        for (int pen : order) add(pen);
        // The remaining pens are added as the stream has them, so their order among themselves is
        // not tested, only that they come last. A repeated pen still fails: 3, 2, 3 would be
        // compared with 3, 2.
        for (int pen : pens) add(pen);
        EXPECT_EQ(pens, expected);
      }
      EXPECT_GT(plots_with_pens, 0);
    }
  }
}

// Makes the optimised stream three times: twice from the KMF file in this process and once by the
// program from the saved plain stream. All three must agree byte for byte.
TEST(OptimisedRun, TheSameEveryTimeAndTheSameFromASavedStream) {
  TempDir dir;
  for (const std::string& in : {generated(dir, "mixed", "0.05"), DEMO}) {
    // Saved under another name, because the conversions below replace converted.plt.
    const std::string stream = dir.write("plain.plt", converted(dir, in));
    for (const std::string mode : {"--optimize", "--optimize=pens"}) {
      SCOPED_TRACE(in + " " + mode);
      const std::string first = converted(dir, in, {mode});
      // EXPECT_TRUE on the comparison keeps two whole streams out of the message if they differ.
      EXPECT_TRUE(converted(dir, in, {mode}) == first);
      const std::string out = dir.file("sent.plt");
      const auto r = run_program({"--send", stream, out, mode, "--quiet"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(read_file(out) == first);
    }
  }
}

// Only parses command lines; no file is opened. The cases place the options before, between and
// after the file names, and give values both after "=" and as the next argument.
TEST(OptimisedRun, OptionValues) {
  struct Case {
    std::vector<std::string> args;
    OptimiseMode mode;
    std::vector<int> pen_order;
    std::optional<uint64_t> budget;
  };
  // The suffixes count in steps of 1024: 64k is 64 * 1024 = 65536, 2G is 2 * 1024^3 = 2147483648,
  // and 1T is 2^40. No option gives no budget, not a number, so the optimiser's own default stays
  // in force. The last shift starts from uint64_t because an int could not hold the result.
  const Case cases[] = {
      {{"in", "out"}, OptimiseMode::off, {}, std::nullopt},
      {{"in", "out", "--optimize"}, OptimiseMode::runs, {}, std::nullopt},
      {{"--optimize=runs", "in", "out"}, OptimiseMode::runs, {}, std::nullopt},
      {{"in", "--optimize=pens", "out"}, OptimiseMode::pens, {}, std::nullopt},
      {{"in", "out", "--optimize=pens", "--pen-order=3,1,2"}, OptimiseMode::pens, {3, 1, 2}, std::nullopt},
      {{"in", "out", "--pen-order", "8", "--optimize=pens"}, OptimiseMode::pens, {8}, std::nullopt},
      {{"in", "out", "--optimize", "--optimize-memory=100"}, OptimiseMode::runs, {}, 100},
      {{"in", "out", "--optimize", "--optimize-memory=64k"}, OptimiseMode::runs, {}, 65536},
      {{"in", "out", "--optimize", "--optimize-memory=256M"}, OptimiseMode::runs, {}, 268435456},
      {{"in", "out", "--optimize", "--optimize-memory", "2G"}, OptimiseMode::runs, {}, 2147483648},
      {{"in", "out", "--optimize", "--optimize-memory=1T"}, OptimiseMode::runs, {}, uint64_t{1} << 40},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"kmf2pl"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.optimise.mode, c.mode);
    EXPECT_EQ(line.options.optimise.pen_order, c.pen_order);
    EXPECT_EQ(line.options.optimise.memory_budget, c.budget);
    // The options stay in the command that goes on after a stop.
    std::vector<std::string> carried(line.carried.begin(), line.carried.end());
    // The carried words include the file names and keep the order typed, with a value given as a
    // separate word still separate. The program name is not among them.
    EXPECT_EQ(carried, c.args);
  }
  // The help after an unknown option names them on a terminal only.
  EXPECT_EQ(long_options_help(true).substr(0, long_options_help().size()), long_options_help());
  // The text for a terminal begins with the shorter one, so cutting off that length leaves just
  // the added lines. They are compared to the letter, so a change to the help has to be made here
  // too.
  EXPECT_EQ(long_options_help(true).substr(long_options_help().size()),
            "               --optimize[=pens]           : a shorter plot: less pen-up travel; with pens, one pen "
            "change per pen\n"
            "               --pen-order=3,1,2           : with --optimize=pens: these pens first\n"
            "               --optimize-memory=SIZE      : the most the optimiser may hold, e.g. 2G [256M]\n");
}

// Runs each faulty set of options as a conversion, a send and a check, and expects the same words
// from all three. They differ in the banner and in the exit status.
TEST(OptimisedRun, FaultsOfTheOptionsAreNamedAndNothingIsWritten) {
  TempDir dir;
  const std::string in = DEMO;
  const std::string out = dir.file("out.plt");
  const std::string stream = dir.write("s.plt", "^IN\r\nM1,2\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The list below adds this to the option as typed, so the message must repeat the user's own
  // spelling.
  const std::string size_fault = ": not a size (bytes, or with K, M, G or T: 256M, 2G)";
  // The last two cases pass the range of 64 bits in different ways: 16777216T is 2^24 * 2^40 =
  // 2^64, one more than fits, while the twenty nines are too large before there is a suffix to
  // apply.
  const Case cases[] = {
      {{"--optimize=fast"}, "--optimize=fast: not a way to optimise (runs or pens)"},
      {{"--optimize="}, "--optimize=: not a way to optimise (runs or pens)"},
      {{"--optimize=Pens"}, "--optimize=Pens: not a way to optimise (runs or pens)"},
      {{"--optimize", "--optimize=pens"}, "--optimize given twice"},
      {{"--pen-order=3,1,2"}, "--pen-order needs --optimize=pens"},
      {{"--optimize", "--pen-order=3,1,2"}, "--pen-order needs --optimize=pens"},
      {{"--optimize=pens", "--pen-order=3,9"}, "--pen-order=3,9: 9 is no pen holder (1 to 8)"},
      {{"--optimize=pens", "--pen-order=0"}, "--pen-order=0: 0 is no pen holder (1 to 8)"},
      {{"--optimize=pens", "--pen-order=12"}, "--pen-order=12: 12 is no pen holder (1 to 8)"},
      {{"--optimize=pens", "--pen-order=2,1,2"}, "--pen-order=2,1,2: holder 2 is given twice"},
      {{"--optimize=pens", "--pen-order="}, "--pen-order=: not a list of pen holders (1 to 8, e.g. 3,1,2)"},
      {{"--optimize=pens", "--pen-order=3,,1"}, "--pen-order=3,,1: not a list of pen holders (1 to 8, e.g. 3,1,2)"},
      {{"--optimize=pens", "--pen-order=3,1,"}, "--pen-order=3,1,: not a list of pen holders (1 to 8, e.g. 3,1,2)"},
      {{"--optimize=pens", "--pen-order=3 1"}, "--pen-order=3 1: not a list of pen holders (1 to 8, e.g. 3,1,2)"},
      {{"--optimize=pens", "--pen-order=-3"}, "--pen-order=-3: not a list of pen holders (1 to 8, e.g. 3,1,2)"},
      {{"--optimize=pens", "--pen-order"}, "--pen-order needs a value: --pen-order=3,1,2"},
      {{"--optimize-memory=1G"}, "--optimize-memory needs --optimize"},
      {{"--optimize", "--optimize-memory=0"}, "--optimize-memory=0" + size_fault},
      {{"--optimize", "--optimize-memory=2GB"}, "--optimize-memory=2GB" + size_fault},
      {{"--optimize", "--optimize-memory=1.5G"}, "--optimize-memory=1.5G" + size_fault},
      {{"--optimize", "--optimize-memory=M"}, "--optimize-memory=M" + size_fault},
      {{"--optimize", "--optimize-memory=-1"}, "--optimize-memory=-1" + size_fault},
      {{"--optimize", "--optimize-memory=16777216T"}, "--optimize-memory=16777216T" + size_fault},
      {{"--optimize", "--optimize-memory=99999999999999999999"},
       "--optimize-memory=99999999999999999999" + size_fault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The files come first and are good ones, so that the options alone can be at fault.
    std::vector<std::string> args{in, out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run_program(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, test::cat(BANNER, "kmf2pl: ", c.message, "\n"));
    // No case may create out, so this one name serves the whole loop: a file left by an earlier
    // case would show up here.
    EXPECT_FALSE(test::file_exists(out));
    // A send reads them alike, without the banner.
    args = {"--send", stream, out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = run_program(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, test::cat("kmf2pl: ", c.message, "\n"));
    EXPECT_FALSE(test::file_exists(out));
    // And a check, which then cannot be made.
    args = {"--check", in};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = run_program(args);
    // A check that cannot be made ends with 2, which keeps it apart from the 1 of a check that has
    // findings.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, test::cat("kmf2pl: ", c.message, "\n"));
    EXPECT_EQ(r.out, "");
  }
}

// Records of one plot that the optimiser holds whole: more than a small
// budget allows.
std::string many_strokes(int n) {
  // The opening records are followed by n separate lines, so the size grows with n while the pen
  // stays the same.
  std::string records = "I,0,\nA,3,1,0,3,\n";
  for (int i = 0; i < n; ++i) {
    // The remainders scatter the lines without random numbers, so each run gets the same file. For
    // i = 100 the line is "L,2,1700,800,500,1200,", as 3700 % 2000 = 1700 and 5300 % 1500 = 800.
    records += test::cat("L,2,", i * 37 % 2000, ",", i * 53 % 1500, ",", i * 41 % 1800, ",", i * 29 % 1700, ",\n");
  }
  return records + "E\n";
}

// Sends one drawing of 400 lines against a budget of 4096 bytes by each route: to a file, from a
// saved stream, to a terminal and through a check. Then a larger budget lets it pass.
TEST(OptimisedRun, APlotBeyondTheBudgetIsRefusedBeforeAnythingIsSent) {
  TempDir dir;
  const std::string in = dir.write("many.kmf", test::cat(test::KMF_HEAD, many_strokes(400)));
  // Made without options, so the send below has the plain stream to optimise, with the same line
  // numbers as the conversion.
  const std::string stream = dir.write("many.plt", converted(dir, in));
  // Pens together, the plot is held whole; else the run of its pen.
  const auto refusal = [](int line) {
    return test::cat("kmf2pl: the plot from line ", line,
                     " on is too large to optimise: it needs more than the memory budget of 4096 bytes "
                     "(--optimize-memory=SIZE sets it)\n");
  };
  const std::string out = dir.file("out.plt");
  auto r = run_program({in, out, "--optimize=pens", "--optimize-memory=4K"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat(BANNER, refusal(1)));
  EXPECT_FALSE(test::file_exists(out));
  r = run_program({"--send", stream, out, "--optimize", "--optimize-memory=4K"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, refusal(5));
  EXPECT_FALSE(test::file_exists(out));

  // A device is not even opened.
  test::PseudoTerminal terminal;
  // --quiet takes away the banner but not the refusal, so the message stands alone here.
  r = run_program({in, terminal.device(), "--optimize", "--optimize-memory=4K", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, refusal(5));
  terminal.release_device();
  // Read after the program has ended and the test has let go of the device, so a single byte sent
  // to the terminal would show.
  EXPECT_EQ(terminal.read_to_end(), "");

  // The check says so, as a finding, and has no figures for it.
  r = run_program({"--check", in, "--optimize", "--optimize-memory=4K"});
  EXPECT_EQ(r.status, 1);
  // The first 8 characters, "kmf2pl: ", are cut from the refusal because the finding puts its own
  // words in front.
  const std::string finding = test::cat("kmf2pl: warning: --optimize: ", refusal(5).substr(8));
  EXPECT_EQ(r.out.substr(0, finding.size()), finding);
  EXPECT_EQ(r.out.find("pen-up travel"), std::string::npos);

  // With a budget that holds it, it goes.
  r = run_program({in, out, "--optimize", "--optimize-memory=1M", "--quiet"});
  EXPECT_EQ(r.status, 0);
  // The budget decides whether the plot is taken, not how it comes out: 1M and the default give
  // the same bytes.
  EXPECT_TRUE(read_file(out) == converted(dir, in, {"--optimize"}));
}

// "kmf2pl: --optimize=pens: pen-up travel 1.0 mm -> 0.5 mm, ..." taken apart.
struct SavingsLine {
  // No figure can be negative, so -1 shows a field that was not read.
  double up_before = -1, up_after = -1;
  long long changes_before = -1, changes_after = -1, bytes_before = -1, bytes_after = -1;
  // Room for 15 characters and the NUL, matching the widths in the format of savings_of.
  char time_before[16] = {}, time_after[16] = {};
};

// Reads the eight figures back with one sscanf. The label becomes part of the format, so it must
// not hold a percent sign.
SavingsLine savings_of(const std::string& text, std::string_view label) {
  SavingsLine s;
  // The last field takes digits and colons only, so it stops before the line's end or other text
  // that follows.
  const std::string format = std::string(label) +
                             "pen-up travel %lf mm -> %lf mm, pen changes %lld -> %lld, bytes %lld -> %lld, "
                             "estimated time %15s -> %15[0-9:]";
  const int got = std::sscanf(text.c_str(), format.c_str(), &s.up_before, &s.up_after, &s.changes_before,
                              &s.changes_after, &s.bytes_before, &s.bytes_after, s.time_before, s.time_after);
  // On a mismatch the struct is still returned, with -1 or an empty text in the fields that were
  // not reached.
  EXPECT_EQ(got, 8) << text;
  return s;
}

// dxyview --stats of a stream, one figure: the text after "name: ".
std::map<std::string, std::string> stats_of(const std::string& stream_path) {
  // Stays empty when the viewer was not built or could not be started; the caller takes that as
  // the sign to skip its comparison.
  std::map<std::string, std::string> figures;
#ifdef DXYVIEW_BINARY
  const std::string command = test::cat("'", DXYVIEW_BINARY, "' --stats '", stream_path, "'");
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    const size_t colon = text.find(": ");
    // The 3 taken off are the colon, the space and the line feed. "pen changes: 4" with its line
    // feed has 15 characters and the colon at 11, so the value starts at 13 and is 15 - 11 - 3 = 1
    // long.
    if (colon != std::string::npos) figures[text.substr(0, colon)] = text.substr(colon + 2, text.size() - colon - 3);
  }
  if (pipe != nullptr) ::pclose(pipe);
#else
  (void)stream_path;
#endif
  return figures;
}

// Checks the savings line first against the sizes of the two files, then, where the viewer exists,
// against its figures for the same files.
TEST(OptimisedRun, TheSavingsLineHasTheToolkitsFigures) {
  TempDir dir;
  const std::string plain = dir.write("plain.plt", converted(dir, DEMO));
  const std::string out = dir.file("out.plt");
  const auto r = run_program({DEMO, out, "--optimize=pens"});
  EXPECT_EQ(r.status, 0);
  // The banner and the comment echo as ever; the savings line last.
  ASSERT_EQ(r.err.substr(0, BANNER.size()), BANNER);
  // The search starts before the final line feed and so finds the end of the line before. With
  // only one line it finds nothing, and npos + 1 wraps to 0, the start of the text.
  const size_t last = r.err.rfind('\n', r.err.size() - 2) + 1;
  const std::string savings = r.err.substr(last);
  // What stands before the savings line must be exactly what a run without the option prints.
  EXPECT_EQ(r.err.substr(0, last), run_program({DEMO, dir.file("p.plt")}).err);
  const SavingsLine s = savings_of(savings, "kmf2pl: --optimize=pens: ");
  EXPECT_EQ(s.bytes_before, static_cast<long long>(read_file(plain).size()));
  EXPECT_EQ(s.bytes_after, static_cast<long long>(read_file(out).size()));
  EXPECT_LT(s.changes_after, s.changes_before);
  EXPECT_LT(std::string(s.time_after), std::string(s.time_before));

  const auto before = stats_of(plain);
  const auto after = stats_of(out);
  // The comparisons above have been made by now, so the skip leaves out just those with the
  // viewer, and a failure above still counts.
  if (before.empty()) GTEST_SKIP() << "dxyview is not built here";
  EXPECT_EQ(before.at("pen changes"), std::to_string(s.changes_before));
  EXPECT_EQ(after.at("pen changes"), std::to_string(s.changes_after));
  char up[32];
  // The viewer's distance is rounded to one decimal as the savings line has it and read back, so
  // the two doubles come from the same digits and can be compared exactly.
  std::snprintf(up, sizeof up, "%.1f", std::atof(before.at("pen-up distance").c_str()));
  EXPECT_EQ(std::atof(up), s.up_before);
  std::snprintf(up, sizeof up, "%.1f", std::atof(after.at("pen-up distance").c_str()));
  EXPECT_EQ(std::atof(up), s.up_after);
  EXPECT_NE(before.at("estimated time").find(test::cat("(", s.time_before, ")")), std::string::npos);
  EXPECT_NE(after.at("estimated time").find(test::cat("(", s.time_after, ")")), std::string::npos);
}

// Follows one savings line through four runs: quiet, to NUL, as a check, and as a quiet check.
TEST(OptimisedRun, QuietLeavesOutTheSavingsLineAndTheCheckGivesTheSame) {
  TempDir dir;
  const std::string out = dir.file("out.plt");
  for (const std::string mode : {"--optimize", "--optimize=pens"}) {
    SCOPED_TRACE(mode);
    auto r = run_program({DEMO, out, mode, "--quiet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // To NUL, nothing is written, and the line is the same.
    r = run_program({DEMO, "NUL", mode});
    EXPECT_EQ(r.status, 0);
    const std::string line = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    // 8 is the length of "kmf2pl: " and 2 that of the colon and space after the mode, so for
    // "--optimize" the first 20 characters are compared.
    EXPECT_EQ(line.substr(0, 8 + mode.size() + 2), test::cat("kmf2pl: ", mode, ": "));
    r = run_program({"--check", DEMO, "out.plt", mode});
    EXPECT_EQ(r.status, 1);  // the demo's white circle
    EXPECT_EQ(r.err, "");
    const std::string checked = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    // The check prints the same figures on standard output with the name of the input in place of
    // the program's.
    EXPECT_EQ(checked, test::cat(DEMO, ": ", line.substr(8)));
    r = run_program({"--check", "--quiet", DEMO, mode});
    EXPECT_EQ(r.out.find("pen-up travel"), std::string::npos);
  }
}

// A line number for --resume refers to the optimised stream, so the same mode has to be given
// again. Each resumed stream must be a preamble followed by the full stream from that line on.
TEST(OptimisedRun, ResumingCountsTheOptimisedStreamsLines) {
  TempDir dir;
  for (const std::string& in : {generated(dir, "mixed", "0.02"), DEMO}) {
    for (const std::string mode : {"--optimize", "--optimize=pens"}) {
      const std::string full = converted(dir, in, {mode});
      const std::string saved = dir.write("full.plt", full);
      const std::vector<size_t> starts = test::line_starts(full);
      const int64_t lines = test::count_lines(full);
      // From the very start to the last line alone, with some points in the middle.
      for (const int64_t n : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{9}, lines / 3, lines / 2, lines - 1}) {
        SCOPED_TRACE(test::cat(in, " ", mode, " from ", n));
        const std::string resume = test::cat("--resume=", n);
        const std::string resumed = converted(dir, in, {mode, resume});
        // n lines count as sent, and starts is counted from 0, so starts[n] is where the first
        // unsent line begins.
        const std::string tail = full.substr(starts[static_cast<size_t>(n)]);
        // Must end the test on failure, since the subtraction below would wrap round if resumed
        // were the shorter.
        ASSERT_GE(resumed.size(), tail.size());
        EXPECT_TRUE(resumed.substr(resumed.size() - tail.size()) == tail);
        // The preamble opens with a line end of its own, ahead of "^IN": 2 + 3 + 2 = 7 characters.
        EXPECT_EQ(resumed.substr(0, 7), "\r\n^IN\r\n");
        // The preamble is the one a send of the saved stream makes.
        const std::string out = dir.file("sent.plt");
        EXPECT_EQ(run_program({"--send", saved, out, resume}).status, 0);
        EXPECT_TRUE(read_file(out) == resumed);
      }
      // Past the end: said so.
      const auto r = run_program({in, dir.file("past.plt"), mode, "--quiet", test::cat("--resume=", lines + 1)});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, test::cat("kmf2pl: --resume=", lines + 1, ": the stream has only ", lines, " command lines\n"));
    }
  }
}

// Stops the program in the middle of a plot on a simulated plotter, reads from its message where
// to go on, and checks that the part sent and the resumed rest make up the whole stream.
TEST(OptimisedRun, StoppedOnAPlotterItGoesOnWithTheSameOptions) {
  TempDir dir;
  const std::string in = generated(dir, "fill", "0.003");
  const std::string full = converted(dir, in, {"--optimize=pens"});
  const std::vector<size_t> starts = test::line_starts(full);
  test::PlotterTraits traits;
  traits.buffer = 256;
  traits.drain_rate = 2000;
  const test::StoppedRun stopped = test::stop_at_first_question(
      traits, {in}, {"--optimize=pens", "--handshake=query", "--handshake-timeout=60", "--quiet"}, {SIGINT});
  // Without a question from the program there was no stop, and nothing below would mean anything.
  ASSERT_TRUE(stopped.asked);
  EXPECT_EQ(stopped.status, 1);
  const std::string& got = stopped.plotter.received;
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got.substr(got.size() - 6), "R0,0\r\n");
  // The closing "R0,0" is sent because of the stop and is not part of the plot, so it is taken off
  // the count. Its 6 characters are cut from the text below as well.
  const int64_t lines = test::count_lines(got) - 1;
  // The plotter has received whole lines only: the text ends exactly where line number lines of
  // the full stream begins.
  EXPECT_TRUE(got.substr(0, got.size() - 6) == full.substr(0, starts[static_cast<size_t>(lines)]));
  // The command to go on repeats the options that shape the stream and the handshake, but not
  // --quiet, and adds the line to resume at.
  EXPECT_EQ(stopped.err, test::cat("kmf2pl: interrupted.\nkmf2pl: ", lines,
                                   lines == 1 ? " command line sent" : " command lines sent", "; to go on: ",
                                   KMF2PL_PROGRAM_NAME, " ", in, " ", stopped.device,
                                   " --optimize=pens --handshake=query --handshake-timeout=60 --resume=", lines,
                                   "\n"));
  // The rest, into a file: the two parts are the whole optimised stream.
  const std::string rest = converted(dir, in, {"--optimize=pens", test::cat("--resume=", lines)});
  const std::string tail = full.substr(starts[static_cast<size_t>(lines)]);
  ASSERT_GE(rest.size(), tail.size());
  EXPECT_TRUE(rest.substr(rest.size() - tail.size()) == tail);
}

// The stop is already requested when the run starts, which tests the earliest point without any
// timing.
TEST(OptimisedRun, StoppedBeforeSendingNothingIsSent) {
  TempDir dir;
  const std::string out = dir.file("out.plt");
  const std::vector<const char*> argv{"kmf2pl", DEMO.c_str(), out.c_str(), "--optimize", "-W0.5"};
  char* text = nullptr;
  size_t size = 0;
  RunEnvironment env;
  // open_memstream sets text and size when the stream is flushed or closed, so both are read after
  // the fclose below, and the buffer is released with free.
  env.err = ::open_memstream(&text, &size);
  env.quiet = true;
  env.make_optimiser = make_stream_optimiser;
  // The run is given the address of this flag, so it has to stay in place until run_conversion
  // returns.
  const std::sig_atomic_t stop = 1;
  env.stop_requests = &stop;
  EXPECT_EQ(run_conversion(static_cast<int>(argv.size()), argv.data(), env), 1);
  std::fclose(env.err);
  EXPECT_EQ(std::string(text, size),
            test::cat("kmf2pl: interrupted.\nkmf2pl: 0 command lines sent; to go on: kmf2pl ", DEMO, " ", out,
                      " --optimize -W0.5 --resume=0\n"));
  std::free(text);
  EXPECT_FALSE(test::file_exists(out));
}

// The program reads its input from a pipe that the test holds open, so that
// the stop request comes while the stream is still being optimised.
TEST(OptimisedRun, StoppedWhileOptimisingTheProgramEndsAndSendsNothing) {
  TempDir dir;
  const std::string out = dir.file("out.plt");
  int input[2];
  // Close-on-exec keeps the write end out of the program. If it held a copy, closing the test's
  // end could never give it an end of input.
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  const test::Child child =
      test::spawn_program({"/dev/stdin", out, "--optimize=pens", "--quiet", "-W0.5"}, {.input = input[0]});
  ::close(input[0]);
  const std::string records = test::cat(test::KMF_HEAD, many_strokes(2000));
  // 2000 lines of at most 25 characters are about 50,000 bytes, which with a short head fit the
  // 65,536 bytes that a Linux pipe holds by default, so this write need not wait for the reader.
  ASSERT_EQ(::write(input[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
  // The write end is still open, so a program that has read what there is sleeps in wait for more.
  // The signal then meets it at a known point.
  test::wait_until_sleeping(child.pid);
  ::kill(child.pid, SIGTERM);
  // Comes before the write end is closed: the program has to end because of the signal, not
  // because its input ran out.
  const std::string err = test::read_until_end(child.err_fd);
  ::close(input[1]);
  EXPECT_EQ(test::wait_for_exit(child.pid), 1);
  // -W0.5 stays in the command and --quiet does not, as for the plot stopped on a plotter.
  EXPECT_EQ(err, test::cat("kmf2pl: interrupted.\nkmf2pl: 0 command lines sent; to go on: ", KMF2PL_PROGRAM_NAME, " ",
                           "/dev/stdin ", out, " --optimize=pens -W0.5 --resume=0\n"));
  EXPECT_FALSE(test::file_exists(out));
}

TEST(OptimisedRun, TheOutputIsRefusedAsForAPlainConversion) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", test::cat(test::KMF_HEAD, "I,0,\nL,2,0,0,100,100,\nE\n"));
  // The first output is the input file itself, the second lies in a folder that does not exist.
  // Both get the same message.
  for (const std::string& out : {in, dir.file("no/such/folder.plt")}) {
    const auto r = run_program({in, out, "--optimize", "--quiet"});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(r.err, "KMF2LP : Can not open output file.\n") << out;
  }
  // Being named as the output must not have emptied or changed the input.
  EXPECT_EQ(read_file(in), test::cat(test::KMF_HEAD, "I,0,\nL,2,0,0,100,100,\nE\n"));
  // Here the output could be opened, so the message has to be the one about the input.
  const auto r = run_program({dir.file("missing.kmf"), dir.file("out.plt"), "--optimize", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "KMF file open error.\n");
}

// TMPDIR set for the programs the test starts, and put back.
class TemporaryFolder {
 public:
  // Changes this process's own environment, which the programs started later inherit and which
  // conversions in this process see too.
  explicit TemporaryFolder(const std::string& folder) {
    // The old value is copied before setenv, which may make the pointer from getenv invalid.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // No value means that the variable was not set, and the destructor then removes it instead of
  // setting it.
  std::optional<std::string> old_;
};

// Runs once with a usable temporary folder, which must be empty afterwards, and once with a
// missing one, which must give an error that names it.
TEST(OptimisedRun, TheTemporaryFileLeavesNothingBehind) {
  TempDir dir;
  const std::string folder = dir.file("tmp");
  const std::string out = dir.file("out.plt");
  ASSERT_EQ(std::system(test::cat("mkdir '", folder, "'").c_str()), 0);
  {
    // The block puts the old TMPDIR back before the second object is made, so that one saves the
    // original value and not this folder.
    TemporaryFolder tmp(folder);
    auto r = run_program({DEMO, out, "--optimize", "--quiet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::files_in(folder, "").empty());
    EXPECT_TRUE(read_file(out) == converted(dir, DEMO, {"--optimize"}));
  }
  // Lives to the end of the test. Its folder is never created, so making the temporary file fails
  // with the system's message for a missing path.
  TemporaryFolder missing(dir.file("no-such-folder"));
  const auto r = run_program({DEMO, out, "--optimize=pens", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::cat("kmf2pl: --optimize=pens: cannot make a temporary file in ", dir.file("no-such-folder"),
                             " (No such file or directory)\n"));
}

}  // namespace
}  // namespace kmf2pl
