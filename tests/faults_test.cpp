// Inputs and outputs that fail in the ways old disks, hand edits and full
// devices fail: each ends with its exact message and status.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace kmf2pl {
namespace {

using test::BANNER;
using test::KMF_HEAD;
using test::read_file;
using test::TempDir;

// A folder that an unprivileged user may enter.
class OpenDir : public TempDir {
 public:
  OpenDir() { ::chmod(path().c_str(), 0755); }
};

TEST(Faults, UnreadableInput) {
  OpenDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  ::chmod(in.c_str(), 0);
  auto run = test::run_unprivileged({in, "NUL"}, dir.path());
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, std::string(BANNER) + "KMF file open error.\n");
}

TEST(Faults, ReadOnlyOutput) {
  OpenDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  ::chmod(in.c_str(), 0644);
  std::string out = dir.write("out.plt", "old");
  ::chmod(out.c_str(), 0444);
  auto run = test::run_unprivileged({in, out}, dir.path());
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, std::string(BANNER) + "KMF2LP : Can not open output file.\n");
  EXPECT_EQ(read_file(out), "old");
}

// A serial adapter that is not plugged in is no file to create, also for
// root, who could create one in the device folder.
TEST(Faults, MissingDeviceIsNotCreated) {
  TempDir dir;
  std::string in = dir.write("in.kmf", std::string(KMF_HEAD) + "I,0,\n");
  const std::string device = "/dev/kmf2pl-test-no-such-adapter";
  ASSERT_FALSE(test::file_exists(device));
  auto r = test::run({in, device});
  const bool created = test::file_exists(device);
  if (created) ::unlink(device.c_str());
  EXPECT_FALSE(created);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(BANNER) + "KMF2LP : Can not open output file.\n");
}

TEST(Faults, TruncatedInputs) {
  struct Case {
    std::string input;
    std::string stream;
  };
  const Case cases[] = {
      {std::string(KMF_HEAD) + "I,0,\nM,2,100,", "^IN\r\nB40\r\nM40,11800\r\n"},  // cut mid-record
      {std::string(KMF_HEAD) + "M,2,1", "M0,11800\r\n"},                          // cut mid-number
      {" Kestro KMF file\nsecond line without end", ""},
      {" Kestro KMF file\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = test::run({dir.write("in.kmf", c.input), dir.file("out.plt")});
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.err, BANNER) << c.input;
    EXPECT_EQ(read_file(dir.file("out.plt")), c.stream) << c.input;
  }
}

TEST(Faults, BinaryGarbageEndsCleanly) {
  std::string garbage(KMF_HEAD);
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  TempDir dir;
  auto r = test::run_program({dir.write("in.kmf", garbage), dir.file("out.plt")});
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace kmf2pl
