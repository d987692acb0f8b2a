// The bundled example and the generated metafiles have the findings they
// should have and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "check_support.h"
#include "test_support.h"

namespace kmf2pl::check {
namespace {

using kmf2pl::test::TempDir;

const std::string SOURCE_DIR = KMF2PL_SOURCE_DIR;

// The same file is checked with and without -FW: the option must remove the one finding and turn
// the status from 1 to 0, so nothing else in the demo may be reported.
TEST(Examples, DemoHasOnlyItsWhiteCircle) {
  const std::string demo = SOURCE_DIR + "/examples/demo.kmf";
  const test::CheckOutput plain = test::check_path(demo);
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.findings, demo +
                                ":48: warning: the circle is filled with white (colour 7), which is filled only "
                                "with -FW: it sends nothing, not even its outline\n");
  const test::CheckOutput white = test::check_path(demo, {"-FW"});
  EXPECT_EQ(white.status, 0);
  EXPECT_EQ(white.findings, "");
  // The drawing reaches 285.8 mm across and 265.0 mm up. A4 portrait is too narrow at 210 mm and
  // A4 landscape too low at 210 mm, while both A3 sheets hold it.
  EXPECT_EQ(white.summary, demo +
                               ": no findings; drawing 275.8 x 250.0 mm, x 10.0 to 285.8 and y 15.0 to 265.0 mm "
                               "from the plotter's origin; fits A3 portrait, A3 landscape; 21 pen changes; "
                               "estimated plotting time 0:03:08\n");
}

// The example of docs/kmf-format.md converts to the lines the document
// quotes, and has no finding.
TEST(Examples, FormatExampleIsWhatTheDocumentSays) {
  const std::string example = SOURCE_DIR + "/examples/format-example.kmf";
  const test::CheckOutput r = test::check_path(example);
  EXPECT_EQ(r.findings, "");
  EXPECT_EQ(r.summary, example +
                           ": no findings; drawing 80.0 x 60.0 mm, x 10.0 to 90.0 and y 225.0 to 285.0 mm from "
                           "the plotter's origin; fits A4 portrait, A3 portrait, A3 landscape; 6 pen changes; "
                           "estimated plotting time 0:00:45\n");
  TempDir dir;
  const kmf2pl::test::RunResult run = kmf2pl::test::run({example, dir.file("example.plt")});
  // Comparing the whole of standard error also proves that the conversion gave no warning beside
  // the banner and the echoed comment.
  EXPECT_EQ(run.err, std::string(kmf2pl::test::BANNER) + "3%a worked example of the KMF format,\n");
  // Each line found between two line ends.
  const std::string stream = "\r\n" + kmf2pl::test::read_file(dir.file("example.plt"));
  // These lines are looked up one by one, so neither their order nor how often they occur is
  // tested. The hex escapes need no split literal, because the K and the H after them are not hex
  // digits.
  const char* quoted_lines[] = {
      "^IN",
      "B40",
      "L0",
      "J1",
      "M400,11400,",
      "D3600,11400,3600,9000,400,9000,400,11400,",
      "L-1",
      "J2",
      "M400,10200",
      "D3600,10200",
      "J3",
      "C1200,10800,390,0,360",
      "C1200,10800,10,0,360",
      "J5",
      "M2408,11195",
      "D2408,11195,3191,11195,2800,10490",
      "S3.26",
      "Q0",
      "^SL0",
      "M600,9320",
      "M619,9320",
      "PK",
      "M733,9320",
      "Pm",
      "M1754,9320",
      "J4",
      "S3.08",
      "M2200,9720",
      "R0,-31",
      "S4.62",
      "P\x1bKF|K\\8l\x1bH",
      "M2200,9689",
      "R10,0",
      "R20,0",
      "M2606,9720",
      "H",
  };
  // The line ends on both sides keep "L0" from being found inside "^SL0"; the pair put before the
  // stream lets its first line match too.
  for (const char* line : quoted_lines) {
    EXPECT_NE(stream.find("\r\n" + std::string(line) + "\r\n"), std::string::npos) << line;
  }
}

// Writes the generator's files into dir; false when there is no Python.
bool generate(const TempDir& dir, const std::string& arguments) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return false;
  const std::string command = "python3 " + SOURCE_DIR + "/tools/gen-kmf " + dir.path() + " " + arguments;
  return std::system(command.c_str()) == 0;
}

// The findings of a check, each without its line number, counted.
std::map<std::string, int> finding_kinds(const std::string& findings) {
  std::map<std::string, int> kinds;
  // The shortest match up to a number between colons takes the path away with the line number:
  // "in.kmf:5: warning: X" becomes "warning: X". The regex is static so that it is compiled once.
  static const std::regex line_number(R"(^[^\n]*?:\d+: )");
  size_t start = 0;
  // Each finding ends with a line feed, so the loop stops after the last one with nothing left
  // over.
  for (size_t end; (end = findings.find('\n', start)) != std::string::npos; start = end + 1) {
    ++kinds[std::regex_replace(findings.substr(start, end - start), line_number, "")];
  }
  return kinds;
}

// With a count of 0 the test relies on the generator's fixed files alone, whose findings are known
// exactly. The text sweep must have none.
TEST(Examples, GeneratedSweeps) {
  TempDir dir;
  if (!generate(dir, "--count 0")) GTEST_SKIP() << "python3 is needed to run tools/gen-kmf";
  const test::CheckOutput text = test::check_path(dir.file("fixed-text.kmf"));
  EXPECT_EQ(text.findings, "");
  EXPECT_EQ(text.status, 0);
  // The white shapes, and the polygons of 21 and 22 vertices, whose lines
  // are longer than a read: their last vertex goes into a line of its own.
  const std::string white =
      " is filled with white (colour 7), which is filled only with -FW: it sends nothing, not "
      "even its outline";
  // Maps are compared whole, so a new kind of finding or a changed count fails. The four long
  // polygons show up in several kinds: each has an overlong line, a cut last field and a remainder
  // read as a record "0". Field 43 is 2 * 21 + 1, the x of vertex 21, so 20 whole vertices remain;
  // two of the polygons announce 21 and two 22.
  const std::map<std::string, int> expected = {
      {"warning: \"0\" is no record letter, so the line is skipped", 4},
      {"warning: the box" + white, 7},
      {"warning: the circle" + white, 5},
      {"warning: the last field \"1554\" has no comma after it and is lost: field 43 (vertex 21 x) is missing, and "
       "with it a vertex",
       4},
      {"warning: the line is longer than 254 characters: the rest is read as a line of its own", 4},
      {"warning: the vertex count is 21, but the record carries 20 vertices: only 20 are drawn", 2},
      {"warning: the vertex count is 22, but the record carries 20 vertices: only 20 are drawn", 2},
  };
  EXPECT_EQ(finding_kinds(test::check_path(dir.file("fixed-shapes.kmf")).findings), expected);
}

TEST(Examples, CleanGeneratedFilesHaveNoFinding) {
  TempDir dir;
  if (!generate(dir, "--clean --count 300")) GTEST_SKIP() << "python3 is needed to run tools/gen-kmf";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const test::CheckOutput r = test::check_path(entry.path().string());
    EXPECT_EQ(r.findings, "") << entry.path();
    EXPECT_EQ(r.status, 0) << entry.path();
    ++files;
  }
  // The count keeps the test from passing on an empty directory, where the loop would compare
  // nothing.
  EXPECT_EQ(files, 300);
}

// The awkward files have findings; each is a well-formed line that names a
// line of its file, and the check ends with its summary.
TEST(Examples, AwkwardGeneratedFilesAreReportedLineByLine) {
  TempDir dir;
  if (!generate(dir, "--count 150")) GTEST_SKIP() << "python3 is needed to run tools/gen-kmf";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string path = entry.path().string();
    const std::string contents = kmf2pl::test::read_file(path);
    // One is added for a last line without a line feed; where the file ends with one, the bound is
    // merely one too high.
    const long lines = static_cast<long>(std::count(contents.begin(), contents.end(), '\n')) + 1;
    const test::CheckOutput r = test::check_path(path);
    EXPECT_EQ(r.err, "") << path;
    // The status has to agree with the findings, since a generated file may turn out to have none.
    EXPECT_EQ(r.status, r.findings.empty() ? 0 : 1) << path;
    EXPECT_EQ(r.summary.rfind(path + ": ", 0), 0u) << path;
    size_t start = 0;
    for (size_t end; (end = r.findings.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = r.findings.substr(start, end - start);
      // This one is an ASSERT because the next step reads behind the path and its colon, which a
      // line without them might not reach.
      ASSERT_EQ(line.rfind(path + ":", 0), 0u) << line;
      const long number = std::strtol(line.c_str() + path.size() + 1, nullptr, 10);
      EXPECT_TRUE(number >= 2 && number <= lines) << line;
      EXPECT_NE(line.find(": warning: "), std::string::npos) << line;
      // Findings must be printable ASCII even where they quote odd bytes of the input. A byte
      // above 0x7F fails whether char is signed, as it is then negative, or unsigned.
      EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << line;
    }
  }
}

}  // namespace
}  // namespace kmf2pl::check
