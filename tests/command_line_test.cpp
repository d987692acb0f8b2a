// Long options: where they may stand, their values, and what an unknown or
// malformed one does; every other argument keeps its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/long_options.h"

namespace kmf2pl {
namespace {

// Builds an argument list as main() would get it, program name first, and parses it. The result
// points into the strings of args, so the caller must keep that vector alive as long as the
// result; the local argv may go. No null pointer closes the list, so the parser has only the count
// to find its end.
CommandLine parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"kmf2pl"};
  // The loop must take a reference: c_str() of a copy would dangle after each round.
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Copies the pointers into strings so that comparisons look at the characters and not at the
// addresses.
std::vector<std::string> strings(const std::vector<const char*>& arguments) {
  return std::vector<std::string>(arguments.begin(), arguments.end());
}

TEST(LongOptions, StandAnywhereAndLeaveTheOtherArgumentsInPlace) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> arguments;  // input, output, -X options
    // What a command that goes on after a stop would repeat. With --resume as the only long option
    // here it equals arguments, since --resume is left out of both.
    std::vector<std::string> carried;
    // Not given and given as 0 are different results: "--resume=0" must yield 0, not an empty
    // value.
    std::optional<int64_t> resume;
  };
  // The value may follow "=" or stand as the next argument, which is then used up: "--resume 7"
  // leaves only "in" and "out". Leading zeros do no harm, so "007" is 7.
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
    // Adds the row's arguments to any failure of the checks below, which would otherwise not show
    // the row.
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
    // The bare text, without the program name or a line feed.
    std::string error;
    // True only for unknown options; a known option with a bad, missing or repeated value gives
    // its error without asking for the usage text.
    bool usage;
  };
  // Names are matched in full and by case, so "--res" and "--Resume" are unknown, and are reported
  // without their value. A bad value is quoted whole, even with its trailing space. An option is
  // not taken as the value of the one before it: "--resume --resume=3" lacks a value. Rows with a
  // bad block or timeout also give --handshake=query, so that the fault reported is the value and
  // not the missing mode. Times finer than a millisecond, such as 1.0005, are refused.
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
      {{"in", "out", "--handshake=XON"}, "--handshake=XON: not a handshake (hardware, xon, query or none)", false},
      {{"in", "out", "--handshake="}, "--handshake=: not a handshake (hardware, xon, query or none)", false},
      {{"in", "out", "--handshake"}, "--handshake needs a value: --handshake=MODE", false},
      {{"in", "out", "--handshake=query", "--block=0"}, "--block=0: not a block size in bytes (16 to 1048576)", false},
      {{"in", "out", "--handshake=query", "--block=1048577"},
       "--block=1048577: not a block size in bytes (16 to 1048576)", false},
      {{"in", "out", "--handshake=query", "--block=2k"}, "--block=2k: not a block size in bytes (16 to 1048576)",
       false},
      {{"in", "out", "--handshake=query", "--block=-5"}, "--block=-5: not a block size in bytes (16 to 1048576)",
       false},
      {{"in", "out", "--handshake=query", "--block=15"}, "--block=15: not a block size in bytes (16 to 1048576)",
       false},
      {{"in", "out", "--handshake=query", "--handshake-timeout=0.05"},
       "--handshake-timeout=0.05: not a number of seconds (0.1 s to 3600 s)", false},
      {{"in", "out", "--handshake=query", "--handshake-timeout=3600.001"},
       "--handshake-timeout=3600.001: not a number of seconds (0.1 s to 3600 s)", false},
      {{"in", "out", "--handshake=query", "--handshake-timeout=1.0005"},
       "--handshake-timeout=1.0005: not a number of seconds (0.1 s to 3600 s)", false},
      {{"in", "out", "--handshake=query", "--handshake-timeout=.5"},
       "--handshake-timeout=.5: not a number of seconds (0.1 s to 3600 s)", false},
      {{"in", "out", "--handshake=query", "--handshake-timeout=5s"},
       "--handshake-timeout=5s: not a number of seconds (0.1 s to 3600 s)", false},
      // The block and the wait for an answer belong to the query mode.
      {{"in", "out", "--block=512"}, "--block needs --handshake=query", false},
      {{"in", "out", "--handshake=xon", "--block=512"}, "--block needs --handshake=query", false},
      {{"in", "out", "--handshake-timeout=2", "--handshake=hardware"}, "--handshake-timeout needs --handshake=query",
       false},
      {{"in", "out", "--send=1"}, "--send takes no value", false},
  };
  for (const Case& c : cases) {
    const CommandLine line = parsed(c.args);
    EXPECT_EQ(line.error, c.error) << testing::PrintToString(c.args);
    EXPECT_EQ(line.usage_after_error, c.usage) << testing::PrintToString(c.args);
  }
  // The whole help text, columns included. The defaults in brackets, 1024 and 5, must agree with
  // the settings the next test expects when no option is given.
  EXPECT_EQ(long_options_help(),
            "  long options --resume=N                  : go on after the stream's first N command lines, the "
            "plotter's state restored\n"
            "               --handshake=MODE            : pace a serial plotter: hardware, xon, query or none [none]\n"
            "               --block=BYTES               : the largest block sent in the query mode [1024]\n"
            "               --handshake-timeout=SECONDS : how long the plotter may take to answer in the query mode "
            "[5]\n"
            "               --send                      : send a saved plotter stream: --send STREAM OUTPUT\n");
}

TEST(LongOptions, HandshakeValues) {
  struct Case {
    std::vector<std::string> args;
    // In the order mode, block in bytes, wait in milliseconds. The option gives the wait in
    // seconds, so "2.25" becomes 2250.
    HandshakeSettings settings;
  };
  // The limits themselves are allowed: 16 and 1048576 bytes, 0.1 s and 3600 s; the test above
  // refuses values just outside. "--block=16" before "--handshake=query" is accepted, so whether
  // the mode fits can be judged only once all arguments are read.
  const Case cases[] = {
      {{"in", "out"}, {Handshake::none, 1024, 5000}},
      {{"in", "out", "--handshake=none"}, {Handshake::none, 1024, 5000}},
      {{"in", "out", "--handshake=hardware"}, {Handshake::hardware, 1024, 5000}},
      {{"in", "out", "--handshake", "xon"}, {Handshake::xon, 1024, 5000}},
      {{"--handshake=query", "in", "out"}, {Handshake::query, 1024, 5000}},
      {{"in", "out", "--block=16", "--handshake=query"}, {Handshake::query, 16, 5000}},
      {{"in", "out", "--handshake=query", "--block=1048576"}, {Handshake::query, 1048576, 5000}},
      {{"in", "out", "--handshake=query", "--handshake-timeout=0.1"}, {Handshake::query, 1024, 100}},
      {{"in", "out", "--handshake=query", "--handshake-timeout=2.25"}, {Handshake::query, 1024, 2250}},
      {{"in", "out", "--handshake=query", "--handshake-timeout=3600"}, {Handshake::query, 1024, 3600000}},
      {{"in", "out", "--handshake=query", "--handshake-timeout=07.5"}, {Handshake::query, 1024, 7500}},
  };
  for (const Case& c : cases) {
    const CommandLine line = parsed(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.error, "");
    // Compared field by field, so a failure shows which setting is wrong.
    EXPECT_EQ(line.options.handshake.mode, c.settings.mode);
    EXPECT_EQ(line.options.handshake.block, c.settings.block);
    EXPECT_EQ(line.options.handshake.answer_timeout_ms, c.settings.answer_timeout_ms);
  }
  // The command that goes on after a stop repeats them.
  // (The line points into the arguments: they must outlive it.)
  const std::vector<std::string> args{"in", "--handshake=query", "out", "--block=64", "-W0.5", "--resume=3"};
  const CommandLine line = parsed(args);
  // The handshake options stay, in their original places, and only --resume=3 is dropped. Were it
  // carried along, adding the new --resume to the command would give the option twice, which is an
  // error.
  EXPECT_EQ(strings(line.carried), (std::vector<std::string>{"in", "--handshake=query", "out", "--block=64", "-W0.5"}));
  // Milliseconds are shown as seconds with no trailing zeros: 5000 has no decimals, 250 has two
  // and 1001 needs all three.
  EXPECT_EQ(seconds_text(5000), "5 s");
  EXPECT_EQ(seconds_text(250), "0.25 s");
  EXPECT_EQ(seconds_text(1001), "1.001 s");
}

}  // namespace
}  // namespace kmf2pl
