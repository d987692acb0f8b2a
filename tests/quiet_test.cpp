// --quiet: the banner and the comment echo left out, every message kept,
// the stream unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::KMF_HEAD;
using test::read_file;
using test::run_program;
using test::TempDir;

// Checks what the --quiet option changes by running the program and comparing its status, standard
// error and output file. One test takes a run without the option as its reference, then repeats
// the conversion with the option at three positions. The other makes four runs fail and expects
// just the error text, with no banner before it.
const std::string RECORDS = "I,0,\n%,-1,a comment,\nA,4,1,0,2,\nL,4,100,200,300,400,\nE\n";

TEST(Quiet, LeavesOutBannerAndEchoButNotTheStream) {
  TempDir dir;
  const std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + RECORDS);
  auto loud = run_program({in, dir.file("loud.plt"), "-W0.5"});
  EXPECT_EQ(loud.status, 0);
  EXPECT_EQ(loud.err, std::string(BANNER) + "4%a comment,\n");
  const std::string stream = read_file(dir.file("loud.plt"));
  // An empty reference would also match quiet runs that wrote nothing.
  ASSERT_FALSE(stream.empty());

  // Wherever it stands among the arguments.
  const std::vector<std::vector<std::string>> placements = {
      {"--quiet", in, dir.file("quiet.plt"), "-W0.5"},
      {in, "--quiet", dir.file("quiet.plt"), "-W0.5"},
      {in, dir.file("quiet.plt"), "-W0.5", "--quiet"},
  };
  for (const auto& args : placements) {
    auto quiet = run_program(args);
    EXPECT_EQ(quiet.status, 0) << args[0];
    EXPECT_EQ(quiet.err, "") << args[0];
    EXPECT_EQ(read_file(dir.file("quiet.plt")), stream) << args[0];
  }
}

TEST(Quiet, MessagesStillShow) {
  TempDir dir;
  const std::string good = dir.write("good.kmf", std::string(KMF_HEAD) + RECORDS);
  const std::string bad = dir.write("bad.kmf", "Kestro KMF file\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The option does not count as a file name, so the first case still lacks its output.
  const Case cases[] = {
      {{"--quiet", good}, std::string(test::USAGE)},
      {{"--quiet", dir.file("missing.kmf"), "NUL"}, "KMF file open error.\n"},
      {{"--quiet", bad, "NUL"}, "Incompatible KMF file.\n"},
      {{"--quiet", good, dir.file("no/such/folder.plt")}, "KMF2LP : Can not open output file.\n"},
  };
  for (const Case& c : cases) {
    auto r = run_program(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
  }
}

}  // namespace
}  // namespace kmf2pl
