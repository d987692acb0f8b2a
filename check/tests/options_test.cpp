// What --check finds in the command line: the options, read as a
// conversion reads them, and the output name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_support.h"

namespace kmf2pl::check {
namespace {

using test::general;

// Runs the check with different arguments on a plot that has no faults, so each finding comes from
// the command line. The arguments follow the input name, which makes the first one the place for
// an output name and lets the cases show how a misplaced option or output is understood.
// expect_findings compares the joined messages and the exit status. The last test compares
// summaries instead, to show that options change the modelled conversion and not just the
// messages.
struct Case {
  std::vector<std::string> arguments;  // after the input
  std::string expected;
};

// The smallest plot without findings: it starts, ends and draws nothing. A finding of its own
// would turn up in every case.
const std::string PLOT = "I,0,\nE\n";
// Shared by the cases where -W has no readable number, either because nothing follows it or
// because the rest is no number.
const std::string WIDTH_ZERO = "the pen width is read as 0 mm, and the fills are drawn 1 step (0.025 mm) apart";
// Shared by the widths that are numbers but give a pitch below one step.
const std::string DENSE = "they are drawn far denser than any pen needs";

void expect_findings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::CheckOutput r = test::check_records(PLOT, c.arguments);
    // The first argument labels a failure. The test for an empty list is needed because one case
    // passes no arguments, and front() on an empty vector is undefined.
    const std::string args = c.arguments.empty() ? "" : c.arguments.front();
    EXPECT_EQ(r.findings, c.expected) << args;
    EXPECT_EQ(r.status, c.expected.empty() ? 0 : 1) << args;
  }
}

// Option letters work in either case, and a short holder list such as -C12 is fine. A leading name
// such as "out.plt" or "PRN" is accepted as the output.
TEST(OptionFindings, NoneForGoodOptions) {
  expect_findings({
      {{}, ""},
      {{"-C21345678", "-W0.5", "-NF", "-FW", "-X100", "-Y-50"}, ""},
      {{"-c12345678", "-w0.3", "-nf", "-fw", "-x100", "-y100", "-NFX"}, ""},
      {{"/W0.5", "/X100"}, ""},    // the first character is not examined
      {{"out.plt", "-W0.5"}, ""},  // a conversion's command line as it stands
      {{"PRN", "-C12"}, ""},
  });
}

// Cutting comes first, and the next finding speaks of what is left: 19 characters become the 15 of
// "-C1234567812345", whose 13 digits are 8 used and "12345" ignored.
TEST(OptionFindings, UnknownOrWithoutEffect) {
  expect_findings({
      {{"-Z"}, general("option \"-Z\" is unknown and ignored: the options are -C, -W, -NF, -FW, -X and -Y")},
      {{"--foo"}, general("option \"--foo\" is unknown and ignored: the options are -C, -W, -NF, -FW, -X and -Y")},
      {{"-"}, general("option \"-\" names no option and is ignored")},
      {{"-N"}, general("option \"-N\" has no effect: only -NF turns filling off")},
      {{"-NX"}, general("option \"-NX\" has no effect: only -NF turns filling off")},
      {{"-F"}, general("option \"-F\" has no effect: only -FW fills white shapes")},
      {{"-C12345678123456789"},
       general("option \"-C12345678123456789\" is longer than 15 characters: only \"-C1234567812345\" is read") +
           general("option \"-C1234567812345\": only 8 digits are read, one for each colour; \"12345\" is ignored")},
  });
}

// The two arguments give one finding, quoted with the joined spelling; the stray value is not
// reported again as an unknown option. This holds for "-100" too, although it begins like an
// option.
TEST(OptionFindings, ValueWrittenApart) {
  expect_findings({
      {{"-X", "100"},
       general("option \"-X\" has no value: it moves nothing; \"100\" after it is read as an option "
               "of its own: write \"-X100\"")},
      {{"-Y", "-100"},
       general("option \"-Y\" has no value: it moves nothing; \"-100\" after it is read as an option "
               "of its own: write \"-Y-100\"")},
      {{"-W", "0.5"},
       general("option \"-W\" has no value: " + WIDTH_ZERO +
               "; \"0.5\" after it is read as an option of its own: write \"-W0.5\"")},
      {{"-C", "21"},
       general("option \"-C\" has no value: it has no effect; \"21\" after it is read as an option of "
               "its own: write \"-C21\"")},
  });
}

// The pitch comes to about 34 steps per millimetre, cut to a whole number, so 0.03 gives 1 step
// and is reported, while 0.06 gives 2 and is not. At 1000 mm the number wraps at 16 bits: 33999 -
// 65536 = -31537.
TEST(OptionFindings, PenWidths) {
  expect_findings({
      {{"-W"}, general("option \"-W\" has no pen width: " + WIDTH_ZERO)},
      {{"-Wfoo"}, general("option \"-Wfoo\" has no pen width (\"foo\" is no number): " + WIDTH_ZERO)},
      {{"-W0"},
       general("option \"-W0\": the fill pitch for this pen width comes out as 0 steps, which the fills "
               "raise to 1 step (0.025 mm): " +
               DENSE)},
      {{"-W-1"},
       general("option \"-W-1\": the fill pitch for this pen width comes out as -33 steps, which the fills "
               "raise to 1 step (0.025 mm): " +
               DENSE)},
      {{"-W1000"},
       general("option \"-W1000\": the fill pitch for this pen width comes out as -31537 steps, which the "
               "fills raise to 1 step (0.025 mm): " +
               DENSE)},
      {{"-W0.03"},
       general("option \"-W0.03\": the fill pitch for this pen width is 1 step (0.025 mm): the fills are "
               "drawn far denser than any pen needs")},
      {{"-W0.3mm"}, general("option \"-W0.3mm\": \"mm\" after the width is ignored")},
      {{"-W0.06"}, ""},  // 2 steps
  });
}

// The position of a digit is the colour and its value the holder, so in -C92345670 the 9 belongs
// to colour 0 and the 0 to colour 7. Reading stops at the first character that is no digit: -C12a
// sets colours 0 and 1 only, and -Cabc sets none.
TEST(OptionFindings, PenTables) {
  expect_findings({
      {{"-C"}, general("option \"-C\" names no pen holder and has no effect")},
      {{"-Cabc"}, general("option \"-Cabc\" names no pen holder (\"a\" is no digit) and has no effect")},
      {{"-C12a"}, general("option \"-C12a\" ends at \"a\", which is no digit: colours 2 to 7 keep their holders")},
      {{"-C123456789"},
       general("option \"-C123456789\": only 8 digits are read, one for each colour; \"9\" is "
               "ignored")},
      {{"-C92345670"},
       general("option \"-C92345670\": colour 0 (black) gets holder 9, which the plotter does not have (holders 1 to "
               "8)") +
           general("option \"-C92345670\": colour 7 (white) gets holder 0, which holds no pen: it is drawn without a "
                   "pen")},
  });
}

// A "-" counts even after the digits, so -Y10- moves by -10, while other stray characters are
// dropped. An offset that is too large is not cut down but leaves the old value in place.
TEST(OptionFindings, Offsets) {
  expect_findings({
      {{"-X"}, general("option \"-X\" has no number and moves nothing")},
      {{"-Y-"}, general("option \"-Y-\" has no number and moves nothing")},
      {{"-X10a"}, general("option \"-X10a\" is read as -X10: only digits and a leading \"-\" belong after -X")},
      {{"-Y10-"}, general("option \"-Y10-\" is read as -Y-10: only digits and a leading \"-\" belong after -Y")},
      {{"-X999999999"}, general("option \"-X999999999\": the offset is too large and is left unchanged")},
  });
}

// A conversion takes the first argument as the output whatever it looks like, so "-W0.5" in front
// becomes a file name. "xw0.3" is not said to be ignored: the first character is not examined, so
// it acts as a width. Device names match only in upper case.
TEST(OptionFindings, OutputNames) {
  expect_findings({
      {{"-W0.5", "out.plt"},
       general("\"out.plt\" stands among the options, where a conversion reads it as an option and ignores it; the "
               "output belongs right after the input: a conversion given these arguments writes its stream to a file "
               "named \"-W0.5\"")},
      {{"out.plt", "-X100", "more.plt"},
       general("\"more.plt\" stands among the options, where a conversion reads it as an option and ignores it")},
      {{"-W0.5", "xw0.3"},
       general(
           "\"xw0.3\" stands among the options, where a conversion reads it as an option; the output belongs "
           "right after the input: a conversion given these arguments writes its stream to a file named \"-W0.5\"")},
      {{"prn"}, general("the output \"prn\" is a file of that name: the printer port is named \"PRN\", in upper case")},
      {{"Aux"}, general("the output \"Aux\" is a file of that name: the serial port is named \"AUX\", in upper case")},
      {{"nul"},
       general("the output \"nul\" is a file of that name: the output that discards the stream is named "
               "\"NUL\", in upper case")},
  });
}

// The options reach the conversion that the check models: a pitch of one
// step fills far more densely than the default.
TEST(OptionFindings, OptionsTakeEffect) {
  // A filled box, since the pen width shows only in the spacing of fill lines.
  const std::string box = "I,0,\nO,1,2,\nB,5,1000,1000,5000,5000,1,\nE\n";
  const test::CheckOutput normal = test::check_records(box);
  // Its findings are not compared, because -W0.03 is reported for its dense fill.
  const test::CheckOutput dense = test::check_records(box, {"-W0.03"});
  EXPECT_EQ(normal.findings, "");
  // Only a difference is asked for, so the figures in the summary may change without breaking the
  // test.
  EXPECT_NE(normal.summary, dense.summary);
  // The output name comes first, which puts -FW where a conversion reads its options.
  const test::CheckOutput white = test::check_records("I,0,\nC,4,1000,1000,500,1,\nE\n", {"out.plt", "-FW"});
  EXPECT_EQ(white.findings, "");
}

}  // namespace
}  // namespace kmf2pl::check
