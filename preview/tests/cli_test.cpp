/*
 * Puts whole command lines and streams through the program and compares the exit status, the two
 * outputs and the files left behind. Messages are mostly compared in full, so a changed wording or
 * a second message fails a test. Streams are built with crlf_lines where each command is complete,
 * and by hand where a missing or odd line end is the point. Files live in a TempDir of the test's
 * own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "reader/line_reader.h"
#include "run_support.h"

namespace dxyview {
namespace {

using test::crlf_lines;
using test::path_data;
using test::read_file;
using test::run;
using test::TempDir;

namespace fs = std::filesystem;

// rfind with position 0 can match only at the very start, so this tests a prefix and leaves the
// rest of the help free to change.
TEST(CommandLine, HelpShowsTheUsage) {
  const test::RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: dxyview [options] [INPUT|-] [OUTPUT]\n", 0), 0u);
  EXPECT_EQ(r.err, "");
}

// The version macro is a string literal joined to its neighbours, so the expected text follows the
// build.
TEST(CommandLine, VersionNamesTheProgramAndItsVersion) {
  const test::RunResult r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "dxyview " DXYVIEW_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

// Covers unknown options, missing values, values out of range and surplus arguments, with values
// both attached and apart. "inf" and "nan" are refused although they can be read as floating-point
// numbers. Each message is followed by the hint at --help, and standard output stays empty.
TEST(CommandLine, BadArgumentsFailWithAMessage) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frob"}, "unknown option \"--frob\""},
      {{"--paper", "B5"}, "unknown paper \"B5\" (A4, A3, A4L, A3L)"},
      {{"--paper"}, "option --paper needs a value"},
      {{"-C123456789"}, "pen table \"123456789\": expected 1 to 8 digits"},
      {{"-C12a"}, "pen table \"12a\": expected 1 to 8 digits"},
      {{"-W0"}, "option -W: \"0\" is no positive number"},
      {{"-W", "x"}, "option -W: \"x\" is no positive number"},
      {{"--margin=-1"}, "option --margin: \"-1\" is no number of 0 or more"},
      {{"--down-speed", "inf"}, "option --down-speed: \"inf\" is no positive number"},
      {{"--margin", "nan"}, "option --margin: \"nan\" is no number of 0 or more"},
      {{"--ink", "1=red:inf"}, "ink \"1=red:inf\": the width must be a positive number of mm"},
      {{"--ink", "9=red"}, "ink \"9=red\": expected HOLDER=COLOUR[:WIDTH] with a holder 1 to 8"},
      {{"--ink", "1=pink"},
       "ink \"1=pink\": unknown colour (black, blue, red, magenta, green, cyan, yellow, white or #rrggbb)"},
      {{"--ink", "1=red:0"}, "ink \"1=red:0\": the width must be a positive number of mm"},
      {{"a", "b", "c"}, "too many arguments: \"c\""},
      {{"--stats=x"}, "unknown option \"--stats=x\""},
      {{"-hx"}, "unknown option \"-hx\""},
      {{"--stats="}, "option --stats needs a value"},
      {{"--version=2"}, "unknown option \"--version=2\""},
      {{"a", "b", "-o", "c"}, "two outputs named: \"c\" and \"b\""},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const test::RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dxyview: " + message + "\nTry \"dxyview --help\".\n");
    EXPECT_EQ(r.out, "");
  }
}

// Every stream runs in three modes, as they differ in what reaches standard output: --check has no
// picture, --stats prints figures in spite of the fault, and --travel would write an SVG had the
// reading succeeded.
TEST(CommandLine, StrictCheckStopsAtTheFirstFaultWithItsLineNumber) {
  struct FaultCase {
    std::string stream;
    std::string message;
  };
  const FaultCase cases[] = {
      {crlf_lines({"^IN", "J1", "Z1", "Q5"}), "dxyview: line 3: unknown command \"Z\"\n"},
      {crlf_lines({"M1,2", "", "D1,2,3"}), "dxyview: line 3: malformed D command: expected pairs of numbers, got 3\n"},
      {"M1,2\r\nH", "dxyview: line 2: the stream is cut off in the middle of a command (no CR LF)\n"},
      {"M1,2\r\nD5335,601,53", "dxyview: line 2: the stream is cut off after \"D5335,601,53\"\n"},
      // A long one shows its end.
      {"M1,2\r\nD100,200,100,200,100,200,100,200,100,200,100,200,100,200,100,200,300",
       "dxyview: line 2: the stream is cut off after \"...,200,100,200,100,200,100,200,100,200,300\"\n"},
      // Neither a command nor the beginning of one: its own fault.
      {"M1,2\r\nD1,x", "dxyview: line 2: malformed D command: unexpected \"x\" at byte 4\n"},
      {"P\x1bK4A", "dxyview: line 1: the stream is cut off after \"P\\x1BK4A\"\n"},
      {"M1,2\nD3,4\n", "dxyview: line 1: malformed M command: line feed at byte 5 (lines end with CR LF)\n"},
      {"H\r\n" + std::string(dxygl::MAX_LINE_BYTES + 1, '1') + "\r\n", "dxyview: line 2: line longer than 65536 bytes\n"},
      {crlf_lines({"J1", "J9"}), "dxyview: line 2: malformed J command: pen holder 9 out of range 0 to 8\n"},
  };
  for (const FaultCase& c : cases) {
    for (const char* mode : {"--check", "--stats", "--travel"}) {
      SCOPED_TRACE(c.message + mode);
      const test::RunResult r = run({mode}, c.stream);
      EXPECT_EQ(r.status, 1);
      // Equality, not a search: the fault must be the only thing told.
      EXPECT_EQ(r.err, c.message);
      // The figures of what was read before the fault.
      if (std::string(mode) == "--stats") {
        EXPECT_EQ(r.out.rfind("commands: ", 0), 0u) << r.out;
      } else {
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

// The cut-off command must add nothing, not even its first complete pair. D400,0 draws 400 steps,
// 10 mm at 40 steps a mm. The time is 10 / 180 s of drawing, 3 s for the pen change and 0.1 s for
// the stroke: 3.16 s, shown as 3.2.
TEST(CommandLine, StatsOnAFaultyStreamGiveTheFiguresBeforeTheFaultAndThenTheFault) {
  TempDir dir;
  const fs::path output = dir / "out.svg";
  const std::string stream = crlf_lines({"J1", "M0,0", "D400,0"}) + "D400,400,0";
  const test::RunResult r = run({"--stats", "-", output.string()}, stream);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "commands: 3\n"
            "empty lines: 0\n"
            "pen selections: 1\n"
            "pen changes: 1\n"
            "pen strokes: 1\n"
            "pen-down distance: 10 mm\n"
            "pen-up distance: 0 mm\n"
            "bounding box: 0 0 to 10 0 mm (10 x 0 mm)\n"
            "characters: 0 (0 without a glyph)\n"
            "numbers that look wrapped at 16 bits: none\n"
            "estimated time: 3.2 s (0:00:03) at 180 mm/s pen down, 420 mm/s pen up, 3 s a pen change, "
            "0.1 s a stroke\n");
  // The last line has no CR LF, and three numbers do not make pairs, so it is reported as cut off.
  EXPECT_EQ(r.err, "dxyview: line 4: the stream is cut off after \"D400,400,0\"\n");
  // The file is created only after a reading without fault.
  EXPECT_FALSE(fs::exists(output));
}

// The advice is a pair of shell commands to be pasted, so a name with a space must come out in
// quotes. The output the user named is kept in it; otherwise the SVG is named after the input.
// From standard input there is no name to use, and placeholders stand in.
TEST(CommandLine, AKmfMetafileIsToldToBeConvertedFirst) {
  TempDir dir;
  const std::string metafile = " Kestro KMF file\nsecond line\nI,0,\nL,4,1000,1000,5000,1000,\nE,0,\n";
  const fs::path chart = dir / "chart.kmf";
  // The unnamed ofstream closes at the end of the statement, so the bytes are in the file before
  // the program reads it.
  std::ofstream(chart, std::ios::binary) << metafile;
  const std::string plain = chart.string();
  const std::string stem = (dir / "chart").string();
  const fs::path spaced = dir / "my chart.plt";
  std::ofstream(spaced, std::ios::binary) << metafile;
  // Holds only the opening quote; each expected message adds the ending and the closing quote.
  const std::string quoted_stem = "'" + (dir / "my chart").string();
  struct KmfCase {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  };
  const std::string advice = " is a KMF metafile, not a DXY-GL stream; convert it first: kmf2pl ";
  const KmfCase cases[] = {
      {{plain}, "", plain + advice + plain + " " + stem + ".plt && dxyview " + stem + ".plt " + stem + ".svg"},
      {{plain, "out.svg"}, "", plain + advice + plain + " " + stem + ".plt && dxyview " + stem + ".plt out.svg"},
      {{"--stats", plain}, "",
       plain + advice + plain + " " + stem + ".plt && dxyview " + stem + ".plt " + stem + ".svg"},
      {{"--lenient", "-o", "a b.svg", plain}, "",
       plain + advice + plain + " " + stem + ".plt && dxyview " + stem + ".plt 'a b.svg'"},
      // A metafile named like a stream: the converted stream gets a name of its own.
      {{"--check", spaced.string()}, "",
       spaced.string() + advice + quoted_stem + ".plt' " + quoted_stem + "-plot.plt' && dxyview " + quoted_stem +
           "-plot.plt' " + quoted_stem + ".svg'"},
      {{}, metafile, "standard input" + advice + "FILE.kmf FILE.plt && dxyview FILE.plt FILE.svg"},
  };
  for (const KmfCase& c : cases) {
    SCOPED_TRACE(c.message);
    const test::RunResult r = run(c.args, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dxyview: " + c.message + "\n");
    // Holds for the --stats case too: a metafile gets no figures.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists("out.svg"));
}

// Expected overruns follow from 40 steps a mm. A4 portrait, 210 x 297 mm, is 8400 x 11880 steps,
// so a drawing that ends exactly there fits. X 9336 is 936 steps or 23.4 mm too far, y 12080 is
// 200 steps or 5.0 mm. One step over is 0.025 mm, which is told as less than 0.1 mm rather than
// rounded to nothing.
TEST(CommandLine, ADrawingThatRunsOffThePaperIsWarnedOfWhateverTheOutput) {
  struct PaperCase {
    const char* paper;
    std::initializer_list<std::string_view> stream;
    std::string warning;  // after "dxyview: warning: the drawing runs "
  };
  const PaperCase cases[] = {
      {"A4", {"M0,0", "D8400,11880"}, ""},
      {"A4", {"M0,0", "D9336,12080"}, "23.4 mm past the right edge and 5.0 mm past the top of A4 portrait"},
      {"A4", {"M0,0", "D8401,100"}, "less than 0.1 mm past the right edge of A4 portrait"},
      {"A4L", {"M-40,-80", "D100,8600"}, "1.0 mm past the left edge, 2.0 mm past the bottom and 5.0 mm past the top "
                                         "of A4 landscape"},
      {"A3", {"M0,0", "D11881,16800"}, "less than 0.1 mm past the right edge of A3 portrait"},
      {"A3L", {"M0,0", "D16800,11880"}, ""},
      // Pen-up travel is no ink.
      {"A4", {"M-4000,0", "M0,0", "D10,10"}, ""},
  };
  for (const PaperCase& c : cases) {
    const std::string expected = c.warning.empty() ? "" : "dxyview: warning: the drawing runs " + c.warning + "\n";
    for (const char* mode : {"--travel", "--check", "--stats"}) {
      SCOPED_TRACE(std::string(c.paper) + " " + mode + " " + c.warning);
      const test::RunResult r = run({mode, "--paper", c.paper}, crlf_lines(c.stream));
      // Running off the paper is a warning only and does not change the status.
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, expected);
    }
  }
  // Without a paper the sheet is the drawing's extent.
  EXPECT_EQ(run({}, crlf_lines({"M0,0", "D9336,12080"})).err, "");
}

// "P\r" is here because its carriage return is a character to print, directly before the line's
// own CR LF; a strict check must accept it.
TEST(CommandLine, CheckPrintsNothingForAGoodStream) {
  const test::RunResult r = run({"--check", "-"}, crlf_lines({"^IN", "B40", "J1", "M0,0", "D1,1", "P\r", "H"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// There are 27 faults: the Z, 25 times X, and the last line for its missing CR LF. Twenty are told
// one by one, which leaves the 7 of the summary.
TEST(CommandLine, LenientSkipsFaultyLinesWithWarnings) {
  std::string stream = crlf_lines({"J1", "Z", "M0,0", "D10,0"});
  for (int i = 0; i < 25; ++i) stream += "X\r\n";
  stream += "D20,0";  // no CR LF: drawn all the same
  const test::RunResult r = run({"--lenient"}, stream);
  EXPECT_EQ(r.status, 0);
  // One unbroken path shows that skipped lines do not end the stroke.
  EXPECT_EQ(path_data(r.out), (std::vector<std::string>{"M0 0L10 0L20 0"}));
  EXPECT_EQ(r.err.rfind("dxyview: warning: line 2: unknown command \"Z\"\n"
                        "dxyview: warning: line 5: unknown command \"X\"\n",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("dxyview: warning: 7 more faulty lines skipped\n"), std::string::npos) << r.err;
}

// The seven commands are S, M, three P, M and D. A line end seen too early would change that
// number or make the strict reading fail.
TEST(CommandLine, PrintedCarriageReturnAndLineFeedKeepTheLinesInStep) {
  // Were the CR or LF taken as a line end, the next command would shift.
  const test::RunResult r =
      run({"--stats"}, "S2.10\r\nM1000,1000\r\nP\r\r\nP\n\r\nPI\r\nM0,0\r\nD1,1\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("commands: 7\n"), std::string::npos) << r.out;
  const test::RunResult svg = run({}, "S2.10\r\nM1000,1000\r\nP\r\r\nP\n\r\nPI\r\n");
  // Two cells of 84 steps on, the middle of the third.
  EXPECT_EQ(path_data(svg.out), (std::vector<std::string>{"M1210 1084L1210 1000"}));
}

// Follows the figures as the output changes: they keep standard output while the SVG goes to a
// file, and move to standard error when the SVG takes standard output.
TEST(CommandLine, ReadsAFileAndWritesTheSvgWhereItIsNamed) {
  TempDir dir;
  const fs::path input = dir / "in.plt";
  std::ofstream(input, std::ios::binary) << crlf_lines({"J2", "M0,0", "D40,0"});
  const fs::path output = dir / "out.svg";
  const test::RunResult r = run({input.string(), output.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(path_data(read_file(output)), (std::vector<std::string>{"M0 0L40 0"}));

  // With an output named, the figures go to standard output beside it.
  const fs::path second = dir / "second.svg";
  // Here the options stand on both sides of the input's name.
  const test::RunResult both = run({"--stats", input.string(), "-o", second.string()});
  EXPECT_NE(both.out.find("commands: 3\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(second));
  // With the SVG on standard output, they go to standard error.
  const test::RunResult piped = run({"--stats", "-o", "-", input.string()});
  EXPECT_NE(piped.err.find("commands: 3\n"), std::string::npos);
  // Exactly one path, from the single stroke in the input.
  EXPECT_EQ(path_data(piped.out).size(), 1u);
}

// The first command is good, so the plotter has already been at work when the Y is met; still no
// file may appear.
TEST(CommandLine, AFaultyStreamLeavesNoOutputFile) {
  TempDir dir;
  const fs::path output = dir / "out.svg";
  const test::RunResult r = run({"-", output.string()}, crlf_lines({"M0,0", "Y"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(output));
}

// Only the beginning of the first message is compared, since the reason after the name is the
// system's own text.
TEST(CommandLine, InputThatCannotBeReadIsAnError) {
  TempDir dir;
  const test::RunResult missing = run({(dir / "none.plt").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("dxyview: cannot open \"", 0), 0u) << missing.err;
  // Joining an empty name gives the directory's path with a separator at its end.
  const test::RunResult directory = run({(dir / "").string()});
  EXPECT_EQ(directory.status, 1);
  EXPECT_NE(directory.err.find("it is a directory"), std::string::npos) << directory.err;
}

// Arbitrary bytes, and good streams with bytes changed, give a picture or an
// error naming a line; never a crash or a hang.
TEST(CommandLine, AnyBytesGiveAPictureOrAClearError) {
  // A fixed seed, and plain remainders instead of the library's distributions, whose results
  // differ between implementations, give the same inputs on each run, so a failure can be
  // repeated.
  std::mt19937 random(8);
  const std::string good = crlf_lines({"^IN", "B40", "J1", "L-1", "S2.80", "Q1", "^SL0.2", "M400,400",
                                       "D800,400,800,800,", "C2000,2000,400,0,360", "P\x1bK4A;z\x1bH", "PA",
                                       "P\r", "R0,-26", "", "H"});
  const std::string alphabet = "^INBHLJMRDCSQP0123456789,-.\r\n\x1bK";
  // Odd rounds change up to three bytes of the good stream. Even rounds make up to 199 bytes, by
  // turns from all byte values and from the alphabet of commands, digits and line ends, which gets
  // further into the parser than pure noise.
  for (int i = 0; i < 600; ++i) {
    std::string input;
    if (i % 2 == 0) {
      const size_t length = random() % 200;
      for (size_t k = 0; k < length; ++k) {
        input += i % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
      }
    } else {
      input = good;
      for (int k = 0; k < 3; ++k) input[random() % input.size()] = static_cast<char>(random() % 256);
    }
    // Three modes for each input reach the figures, the picture and the skipping of faults.
    for (const char* mode : {"--stats", "--travel", "--lenient"}) {
      const test::RunResult r = run({mode}, input);
      ASSERT_TRUE(r.status == 0 || r.status == 1);
      if (r.status == 1) {
        // After the warning that a machine without a Japanese font gives.
        const std::string warning = no_kanji_font_warning() + "\n";
        // The position where the fault's message must begin: after the font warning if that came
        // first, else 0. Searching from there and expecting that same position allows nothing in
        // between.
        const size_t fault = r.err.rfind(warning, 0) == 0 ? warning.size() : 0;
        ASSERT_EQ(r.err.find("dxyview: line ", fault), fault) << r.err;
      } else if (std::string(mode) != "--stats") {
        // The closing tag shows that the SVG was written to its end.
        ASSERT_NE(r.out.find("</svg>\n"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace dxyview
