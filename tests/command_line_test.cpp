// Long options: where they may stand, their values, and what an unknown or
// malformed one does; every other argument keeps its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/long_options.h"

namespace kmf2pl {
namespace {

CommandLine parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"kmf2pl"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> strings(const std::vector<const char*>& arguments) {
  return std::vector<std::string>(arguments.begin(), arguments.end());
}

TEST(LongOptions, StandAnywhereAndLeaveTheOtherArgumentsInPlace) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> arguments;  // input, output, -X options
    std::vector<std::string> carried;
    std::optional<int64_t> resume;
  };
  const Case cases[] = {
      {{"in", "out", "-W0.5"}, {"in", "out", "-W0.5"}, {"in", "out", "-W0.5"}, std::nullopt},
      {{"--resume=5", "in", "out", "-W0.5"}, {"in", "out", "-W0.5"}, {"in", "out", "-W0.5"}, 5},
      {{"in", "--resume=0", "out"}, {"in", "out"}, {"in", "out"}, 0},
      {{"in", "out", "-NF", "--resume=48213"}, {"in", "out", "-NF"}, {"in", "out", "-NF"}, 48213},
      {{"in", "--resume", "7", "out"}, {"in", "out"}, {"in", "out"}, 7},
      {{"in", "out", "--resume=007"}, {"in", "out"}, {"in", "out"}, 7},
      // "--" and a letter only: everything else is passed on as before.
      {{"--", "in", "out"}, {"--", "in", "out"}, {"--", "in", "out"}, std::nullopt},
      {{"in", "out", "--5", "---x", "-resume=5", "-"}, {"in", "out", "--5", "---x", "-resume=5", "-"},
       {"in", "out", "--5", "---x", "-resume=5", "-"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine line = parsed(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(strings(line.arguments), c.arguments);
    EXPECT_EQ(strings(line.carried), c.carried);
    EXPECT_EQ(line.options.resume_after, c.resume);
  }
}

TEST(LongOptions, FaultsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    bool usage;
  };
  const Case cases[] = {
      {{"in", "out", "--frobnicate"}, "unknown option \"--frobnicate\"", true},
      {{"--Resume=3", "in", "out"}, "unknown option \"--Resume\"", true},
      {{"in", "out", "--res=3"}, "unknown option \"--res\"", true},
      {{"in", "out", "--resume=x"}, "--resume=x: not a number of command lines", false},
      {{"in", "out", "--resume="}, "--resume=: not a number of command lines", false},
      {{"in", "out", "--resume=-1"}, "--resume=-1: not a number of command lines", false},
      {{"in", "out", "--resume=+1"}, "--resume=+1: not a number of command lines", false},
      {{"in", "out", "--resume=12 "}, "--resume=12 : not a number of command lines", false},
      {{"in", "out", "--resume=99999999999999999999"}, "--resume=99999999999999999999: not a number of command lines",
       false},
      {{"in", "out", "--resume"}, "--resume needs a value: --resume=N", false},
      {{"in", "out", "--resume", "--resume=3"}, "--resume needs a value: --resume=N", false},
      {{"in", "--resume=1", "out", "--resume=2"}, "--resume given twice", false},
  };
  for (const Case& c : cases) {
    const CommandLine line = parsed(c.args);
    EXPECT_EQ(line.error, c.error) << testing::PrintToString(c.args);
    EXPECT_EQ(line.usage_after_error, c.usage) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(long_options_help(),
            "  long options --resume=N : go on after the stream's first N command lines, the plotter's state "
            "restored\n");
}

}  // namespace
}  // namespace kmf2pl
