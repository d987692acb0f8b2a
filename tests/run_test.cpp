// The whole run: arguments, messages on standard error, the header check,
// line reading, exit statuses and the output it leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program/long_options.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::file_exists;
using test::KMF_HEAD;
using test::PseudoTerminal;
using test::read_file;
using test::run;
using test::TempDir;

const std::string USAGE(test::USAGE);
const std::string OUTPUT_ERROR = "KMF2LP : Can not open output file.\n";

TEST(Run, UsageWhenAnArgumentIsMissing) {
  TempDir dir;
  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{dir.file("in.kmf")}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(BANNER) + USAGE);
  }
  auto r = test::run_program({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + USAGE);
}

// An unknown or malformed long option is refused before anything is
// opened, also before the input and output are looked for.
TEST(Run, AFaultyLongOptionOpensNothing) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  const std::string out = dir.file("out.plt");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Its text is checked with the options' table.
  const std::string long_options = long_options_help();
  const Case cases[] = {
      {{in, out, "--frobnicate=1"}, "kmf2pl: unknown option \"--frobnicate\"\n" + USAGE + long_options},
      {{"--frobnicate"}, "kmf2pl: unknown option \"--frobnicate\"\n" + USAGE + long_options},
      {{dir.file("missing.kmf"), out, "--resume=a"}, "kmf2pl: --resume=a: not a number of command lines\n"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(BANNER) + c.err);
    EXPECT_FALSE(file_exists(out));
  }
  // Not counted among the input and the output.
  auto r = run({"--resume=0", in});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + USAGE);
}

TEST(Run, VersionAloneOnStandardOutput) {
  TempDir dir;
  dir.write("in.kmf", std::string(KMF_HEAD) + "E\n");
  for (const auto& args : {std::vector<std::string>{"--version"}, {"in.kmf", "out.plt", "--version"}}) {
    auto r = test::run_program(args, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, test::cat("kmf2pl ", KMF2PL_VERSION, "\n"));
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(file_exists(dir.file("out.plt")));
  // A version that cannot be written is a failure.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  test::Child child = test::spawn_program({"--version"}, {.output = full});
  ::close(full);
  EXPECT_EQ(test::read_until_end(child.err_fd), "");
  ::close(child.err_fd);
  EXPECT_EQ(test::wait_for_exit(child.pid), 1);
}

TEST(Run, InputThatCannotBeOpened) {
  TempDir dir;
  for (const std::string& input : {dir.file("missing.kmf"), dir.path()}) {
    auto r = run({input, dir.file("out.plt")});
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err, std::string(BANNER) + "KMF file open error.\n") << input;
    EXPECT_FALSE(file_exists(dir.file("out.plt")));
  }
}

TEST(Run, HeaderCheck) {
  struct Case {
    std::string input;
    bool accepted;
  };
  const Case cases[] = {
      {" Kestro KMF file\n", true},
      {" Kestro KMF file\r\n", true},
      {" Kestro KMF\r file\r\n", true},  // every CR is dropped
      {" Kestro KMF file", false},        // no line feed
      {" kestro KMF file\n", false},
      {"Kestro KMF file\n", false},
      {" Kestro KMF file \n", false},
      {"", false},
      {"\n", false},
      {" Kestro KMF file\x1a\n", false},  // Ctrl-Z ends the input first
      {std::string(" Kestro KMF file\0\n", 18), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string out = dir.file("out.plt");
    auto r = run({dir.write("in.kmf", c.input), out});
    if (c.accepted) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, BANNER);
      ASSERT_TRUE(file_exists(out));
      EXPECT_EQ(read_file(out), "");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string(BANNER) + "Incompatible KMF file.\n");
      EXPECT_FALSE(file_exists(out));  // never created, never truncated
    }
  }
}

TEST(Run, WrongHeaderLeavesAnExistingOutputAlone) {
  TempDir dir;
  std::string out = dir.write("out.plt", "keep me");
  auto r = run({dir.write("in.kmf", "KMF\nI,0,\n"), out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(out), "keep me");
}

struct ConvertCase {
  const char* name;
  std::string body;  // after the header line
  std::string stream;
  std::string echo;  // what follows the banner on standard error
};

class Convert : public testing::TestWithParam<ConvertCase> {};

TEST_P(Convert, StreamAndMessages) {
  TempDir dir;
  std::string out = dir.file("out.plt");
  auto r = run({dir.write("in.kmf", " Kestro KMF file\n" + GetParam().body), out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(BANNER) + GetParam().echo);
  EXPECT_EQ(read_file(out), GetParam().stream);
}

const std::string LONG_COMMENT = test::cat("%", std::string(299, 'a'), "\n");

INSTANTIATE_TEST_SUITE_P(
    Run, Convert,
    testing::Values(
        ConvertCase{"SecondLineIsSkipped", "M,2,0,0,\nM,2,100,0,\n", "M40,11800\r\n", ""},
        ConvertCase{"OnlyTwoLines", "I,0,\n", "", ""},
        ConvertCase{"CrLfLines", "x\r\nI,0,\r\nE\r\n", "^IN\r\nB40\r\nH\r\n", ""},
        ConvertCase{"CommentEchoWithLineNumbers",
                    "second\n%,-1,first comment,\nM,2,0,0,\n%abcd\n%,-1,x\n%1234\n",
                    "M0,11800\r\n", "3%first comment,\n5%\n6%x\n7%\n"},
        ConvertCase{"CommentOnLineTwelve", "2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n%,-1,twelve,\n", "",
                    "12%twelve,\n"},
        ConvertCase{"CommentWithoutLineEndAtTheEnd", "\n%,-1,last", "", "3%last"},
        // 254 characters a read: a 300-character line is two lines.
        ConvertCase{"LongLineIsTwoLines", "\n" + LONG_COMMENT + "%,-1,next\n", "",
                    "3%" + std::string(249, 'a') + "5%next\n"},
        ConvertCase{"RestOfALongLineIsARecord", "\nX," + std::string(252, '9') + "M,2,0,0,\n", "M0,11800\r\n",
                    ""},
        ConvertCase{"CtrlZEndsTheInput", "\nM,2,0,0,\n\x1aM,2,100,0,\n", "M0,11800\r\n", ""},
        ConvertCase{"CtrlZInsideALine", "\nM,2,0,0,\x1a\nM,2,100,0,\n", "M0,11800\r\n", ""},
        ConvertCase{"CarriageReturnsAnywhereAreDropped", "\nM,2,1\r00,0,\r\r\n", "M40,11800\r\n", ""},
        ConvertCase{"TabsAndControlCharactersAreKept", "\nM,2,\t100,0,\n%,-1,a\tb\x1b\r\n", "M40,11800\r\n",
                    "4%a\tb\x1b\n"},
        ConvertCase{"NulEndsTheLineAsText", std::string("\nM,2,100,0,\0M,2,5,\n%,-1,a\0b\nE\n", 30),
                    "M40,11800\r\nH\r\n", "4%a"},
        ConvertCase{"LastLineWithoutLineEnd", "\nI,0,\nE,", "^IN\r\nB40\r\nH\r\n", ""}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

TEST(Run, OptionsApply) {
  TempDir dir;
  std::string out = dir.file("out.plt");
  auto r = run({dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nL,4,0,0,0,0,\n"), out, "-c21", "-X100", "-y-2950"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(out), "^IN\r\nB40\r\nJ2\r\nM400,0\r\nD400,0\r\n");
}

TEST(Run, NulAndNamesAsFiles) {
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  auto r = run({in, "NUL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);
  EXPECT_FALSE(file_exists("NUL"));
  // Only the exact upper-case names are devices; "prn" is a file.
  r = test::run_program({in, "prn"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("prn")), "^IN\r\nB40\r\n");
  r = test::run_program({in, "Nul"}, dir.path());
  EXPECT_EQ(read_file(dir.file("Nul")), "^IN\r\nB40\r\n");
}

TEST(Run, OutputThatCannotBeCreated) {
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  for (const std::string& out : {dir.file("missing/out.plt"), dir.path()}) {
    auto r = run({in, out});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(r.err, std::string(BANNER) + OUTPUT_ERROR) << out;
  }
}

TEST(Run, OutputThatIsTheInputIsRefused) {
  TempDir dir;
  const std::string content = std::string(KMF_HEAD) + "I,0,\n";
  std::string in = dir.write("in.kmf", content);
  ASSERT_EQ(::link(in.c_str(), dir.file("hard.kmf").c_str()), 0);
  ASSERT_EQ(::symlink(in.c_str(), dir.file("soft.kmf").c_str()), 0);
  for (const std::string& out : {in, dir.path() + "/./in.kmf", dir.file("hard.kmf"), dir.file("soft.kmf")}) {
    auto r = run({in, out});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(r.err, std::string(BANNER) + OUTPUT_ERROR) << out;
    EXPECT_EQ(read_file(in), content) << out;
  }
}

TEST(Run, WriteErrorIsAFailure) {
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nE\n");
  auto r = run({in, "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + "KMF2LP : Output write error (No space left on device).\n" +
                       "kmf2pl: 0 command lines sent; to go on: kmf2pl " + in + " /dev/full --resume=0\n");
}

TEST(Run, ClosedPipeIsAFailure) {
  TempDir dir;
  std::string body(KMF_HEAD);
  for (int i = 0; i < 20000; ++i) body += "M,2,100,100,\n";
  std::string in = dir.write("in.kmf", body);
  std::string script = dir.write("pipe.sh", std::string("'") + KMF2PL_BINARY + "' '" + in +
                                                "' /dev/stdout 2>'" + dir.file("err") +
                                                "' | head -c 10 >/dev/null\necho ${PIPESTATUS[0]} >'" +
                                                dir.file("status") + "'\n");
  ASSERT_EQ(std::system(("bash '" + script + "'").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("status")), "1\n");
  // The lines the pipe took before it closed, each from an input line of
  // its own.
  const std::string err = read_file(dir.file("err"));
  const test::StopLine stop = test::stop_line_of(err);
  ASSERT_GT(stop.lines, 0) << err;
  EXPECT_EQ(err, test::cat(BANNER, "KMF2LP : Output write error (Broken pipe).\n", "kmf2pl: ", stop.lines,
                           " command lines sent, up to line ", stop.lines + 2, " of ", in, "; to go on: ",
                           KMF2PL_PROGRAM_NAME, " ", in, " /dev/stdout --resume=", stop.lines, "\n"));
}

TEST(Run, ReadErrorIsAFailure) {
  // Reading this file fails with an I/O error at its first byte.
  auto r = run({"/proc/self/mem", "NUL"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + "KMF file read error (Input/output error).\n");
}

TEST(Devices, PrinterPortGetsEveryLine) {
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nM,2,0,0,\nE\n");
  DevicePaths devices;
  devices.prn = dir.write("lp0", "");
  auto r = run({in, "PRN"}, devices);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(devices.prn), "^IN\r\nB40\r\nM0,11800\r\nH\r\n");
  // A device is never created.
  devices.prn = dir.file("no-such-port");
  r = run({in, "PRN"}, devices);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + OUTPUT_ERROR);
  EXPECT_FALSE(file_exists(devices.prn));
}

TEST(Devices, SerialPortGetsBytesUnchangedAndSettingsBack) {
  PseudoTerminal pty;
  termios before;
  ASSERT_EQ(::tcgetattr(pty.device_fd(), &before), 0);
  before.c_oflag |= OPOST | ONLCR;  // a terminal that would turn LF into CR LF
  ASSERT_EQ(::tcsetattr(pty.device_fd(), TCSANOW, &before), 0);

  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\nT,2,0,0,\nE\n");
  DevicePaths devices;
  devices.aux = pty.device();
  auto r = run({in, "AUX"}, devices);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, BANNER);

  termios after;
  ASSERT_EQ(::tcgetattr(pty.device_fd(), &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  EXPECT_EQ(pty.read_to_end(), "^IN\r\nB40\r\n\r\nJ1\r\nD0,11800\r\nH\r\n");
}

TEST(Devices, CharacterDeviceByNameGetsTheDeviceTreatment) {
  PseudoTerminal pty;
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "E\n");
  auto r = run({in, pty.device()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pty.read_to_end(), "H\r\n");
  r = run({in, "/dev/null"});
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace kmf2pl

namespace kmf2pl {
namespace {

// Lines that straddle the reader's buffer boundaries, with CR LF and LF
// ends and over-long lines, give the same records as short inputs do.
TEST(Run, LargeInputAcrossReadBoundaries) {
  std::string input(test::KMF_HEAD);
  std::string expected;
  for (int i = 0; i < 60000; ++i) {
    const int x = i % 2000;
    input += test::cat("M,2,", x, ",0,", i % 3 == 0 ? "\r\n" : "\n");
    expected += test::cat("M", x * 4 / 10, ",11800\r\n");
    if (i % 997 == 0) {
      // 254 characters, then the rest of the line: a record of its own.
      input += "X," + std::string(252, '9') + "M,2,5,0,\n";
      expected += "M2,11800\r\n";
    }
  }
  test::TempDir dir;
  std::string out = dir.file("out.plt");
  auto r = test::run({dir.write("in.kmf", input), out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(out) == expected, true);
}

}  // namespace
}  // namespace kmf2pl

namespace kmf2pl {
namespace {

// Every line length around the word and 254-character limits, with and
// without a CR: the comment echo shows exactly how the lines were cut.
TEST(Run, EveryLineLength) {
  std::string input(test::KMF_HEAD);
  std::string echo;
  int line_number = 2;
  for (int n = 0; n <= 601; ++n) {
    // Every length with a line feed alone, then with a CR before it.
    const int k = n % 301;
    const bool cr = n > 300;
    const std::string text = test::cat("%", std::string(static_cast<size_t>(k), static_cast<char>('a' + k % 26)));
    input += text + (cr ? "\r\n" : "\n");
    // The CR is dropped before the 254 characters are counted.
    const std::string line = text + "\n";
    if (line.size() <= 254) {
      echo += std::to_string(++line_number) + "%" + (line.size() > 5 ? line.substr(5) : "");
    } else {
      echo += std::to_string(++line_number) + "%" + line.substr(5, 249);
      ++line_number;  // the rest is a line of its own, not a comment
    }
  }
  test::TempDir dir;
  auto r = test::run({dir.write("in.kmf", input), "NUL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(test::BANNER) + echo);
}

}  // namespace
}  // namespace kmf2pl

namespace kmf2pl {
namespace {

// Filled boxes whose stream is several times the file output's buffers, so
// that they are written in turn and reused many times over.
std::string many_filled_boxes() {
  std::string records = "I,0,\nO,1,3,\n";
  for (int i = 0; i < 400; ++i) records += test::cat("B,5,", i, ",", i % 7, ",20000,", 20000 - i, ",1,\n");
  return records;
}

// A regular file's stream is the stream converted in memory, byte for byte,
// in run after run of one process.
TEST(Run, LargeFileOutputIsTheWholeStream) {
  const std::string records = many_filled_boxes();
  const std::string expected = test::plot(records);
  ASSERT_GT(expected.size(), 6'000'000u);
  test::TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + records);
  for (int round = 0; round < 2; ++round) {
    const std::string out = dir.file("out.plt");
    auto r = test::run({in, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, test::BANNER);
    const std::string written = test::read_file(out);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// A file that may grow no further is a write error like a full disk, not
// a death by signal; what was written is the stream's beginning.
TEST(Run, FileSizeLimitIsAWriteError) {
  test::TempDir dir;
  const std::string records = many_filled_boxes();
  const std::string in = dir.write("in.kmf", std::string(test::KMF_HEAD) + records);
  const std::string out = dir.file("out.plt");
  const std::string command = test::cat("ulimit -f 64; exec '", KMF2PL_BINARY, "' '", in, "' '", out, "' 2>'",
                                        dir.file("err"), "'");
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The whole lines within the limit count as sent, up to the box they
  // came from.
  const std::string written = test::plot(records).substr(0, 64 * 1024);
  const int64_t lines = test::count_lines(written);
  EXPECT_EQ(test::read_file(dir.file("err")),
            test::cat(test::BANNER, "KMF2LP : Output write error (File too large).\n", "kmf2pl: ", lines,
                      " command lines sent, up to line ", test::input_line_of_stream_line(records, lines), " of ",
                      in, "; to go on: ", KMF2PL_PROGRAM_NAME, " ", in, " ", out, " --resume=", lines, "\n"));
  EXPECT_TRUE(test::read_file(out) == written);
}

}  // namespace
}  // namespace kmf2pl
