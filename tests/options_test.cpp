// Command-line options and the settings they leave.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "program/options.h"

namespace kmf2pl {
namespace {

// Applies the options from left to right to one default Settings, so a later option works on what
// the earlier ones left. The cases about repeated or permanent options depend on this order.
Settings settings_for(std::initializer_list<std::string_view> options) {
  Settings s;
  for (std::string_view o : options) apply_option(s, o);
  return s;
}

// The other tests lean on these values: an option that is ignored must leave them as they are, and
// offsets are counted from 0 and 29500.
TEST(Options, Defaults) {
  Settings s;
  EXPECT_EQ(s.pen_table, (std::array<int16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s.hatch_pitch, 10);
  EXPECT_TRUE(s.fill_enabled);
  EXPECT_FALSE(s.fill_white);
  EXPECT_EQ(s.x_offset, 0);
  EXPECT_EQ(s.y_offset, 29500);
}

TEST(Options, PenWidthGivesPitch) {
  struct Case {
    const char* option;
    int pitch;
  };
  // The pitches fit a factor just under 34 per unit of width, truncated toward zero: 0.8 gives
  // 27.2, so 27, while 1 gives 33 and -1 gives -33. For 1000 the result 33999 exceeds 16 bits and
  // wraps to 33999 - 65536 = -31537. Text with no leading number counts as 0, and anything after
  // the number is ignored.
  const Case cases[] = {
      {"-W0.1", 3},  {"-W0.2", 6},  {"-W0.25", 8},  {"-W0.3", 10}, {"-W0.35", 11}, {"-W0.4", 13},
      {"-W0.5", 16}, {"-W0.6", 20}, {"-W0.8", 27},  {"-W1", 33},   {"-W2", 67},    {"-w0.3", 10},
      {"-W", 0},     {"-Wabc", 0},  {"-W 0.5", 16}, {"-W+1", 33},  {"-W1.", 33},   {"-W.5", 16},
      {"-W5e-1", 16}, {"-W1e", 33}, {"-W0.02", 0},  {"-W-1", -33}, {"-W1.5mm", 50}, {"-W1,5", 33},
      // Widths far beyond any pen keep the 16-bit form of the pitch.
      {"-W1000", -31537}, {"-W1e300", -1}, {"-Winf", 0}, {"-Wnan", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_for({c.option}).hatch_pitch, c.pitch) << c.option;
  }
}

// The position of a digit picks the table entry and its value is the pen stored there; entries
// without a digit keep their pen.
TEST(Options, PenTable) {
  struct Case {
    const char* option;
    std::array<int16_t, 8> pens;
  };
  const Case cases[] = {
      {"-C21", {2, 1, 3, 4, 5, 6, 7, 8}},
      {"-C0", {0, 2, 3, 4, 5, 6, 7, 8}},
      {"-c87654321", {8, 7, 6, 5, 4, 3, 2, 1}},
      {"-C876543219", {8, 7, 6, 5, 4, 3, 2, 1}},  // a ninth digit has no colour
      {"-C2x3", {2, 2, 3, 4, 5, 6, 7, 8}},        // reading stops at a non-digit
      {"-C", {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    Settings s = settings_for({c.option});
    EXPECT_EQ(s.pen_table, c.pens) << c.option;
    EXPECT_EQ(s.hatch_pitch, 10) << c.option;
    EXPECT_EQ(s.x_offset, 0) << c.option;
  }
  // The second option replaces only the first entry: "55" leaves 5, 5, 3 and so on, then "1" turns
  // that into 1, 5, 3.
  EXPECT_EQ(settings_for({"-C55", "-C1"}).pen_table, (std::array<int16_t, 8>{1, 5, 3, 4, 5, 6, 7, 8}));
}

// A switch needs both of its letters, in either case; characters after them do not matter.
TEST(Options, FillSwitches) {
  EXPECT_FALSE(settings_for({"-NF"}).fill_enabled);
  EXPECT_FALSE(settings_for({"-nf"}).fill_enabled);
  EXPECT_FALSE(settings_for({"-NFX"}).fill_enabled);
  EXPECT_TRUE(settings_for({"-N"}).fill_enabled);
  EXPECT_TRUE(settings_for({"-NX"}).fill_enabled);
  EXPECT_TRUE(settings_for({"-FW"}).fill_white);
  EXPECT_TRUE(settings_for({"-fw"}).fill_white);
  EXPECT_FALSE(settings_for({"-F"}).fill_white);
  EXPECT_FALSE(settings_for({"-FX"}).fill_white);
  // Neither can be undone by a later option.
  Settings s = settings_for({"-NF", "-FW", "-N", "-F", "-W1"});
  EXPECT_FALSE(s.fill_enabled);
  EXPECT_TRUE(s.fill_white);
}

TEST(Options, Offsets) {
  struct Case {
    std::initializer_list<std::string_view> options;
    int32_t x;
    int32_t y;
  };
  // The number is multiplied by ten and added to the current offset, so repeated options
  // accumulate: 100 twice gives x 2000, and -2950 takes y from 29500 to 0.
  const Case cases[] = {
      {{"-X100"}, 1000, 29500},
      {{"-x100", "-X100"}, 2000, 29500},
      {{"-X-50"}, -500, 29500},
      {{"-X5-0"}, -500, 29500},           // a "-" anywhere makes it negative
      {{"-X--5"}, -50, 29500},
      {{"-Y100"}, 0, 30500},
      {{"-y-2950"}, 0, 0},
      {{"-X1a2"}, 120, 29500},            // other characters are skipped
      {{"-X"}, 0, 29500},
      {{"-X4000"}, 40000, 29500},         // the offsets hold more than 16 bits
      {{"-X9999999999999"}, 0, 29500},    // beyond 32 bits: no change
      {{"-X1", "-X9999999999999", "-X1"}, 20, 29500},
  };
  for (const Case& c : cases) {
    Settings s = settings_for(c.options);
    // A failure is labelled with the first option only, and reading it requires that no case has
    // an empty list.
    EXPECT_EQ(s.x_offset, c.x) << *c.options.begin();
    EXPECT_EQ(s.y_offset, c.y) << *c.options.begin();
  }
}

TEST(Options, IgnoredAndTruncated) {
  Settings defaults;
  for (const char* o : {"", "-", "-Q", "-Z123", "x", "--W1"}) {
    Settings s = settings_for({o});
    EXPECT_EQ(s.pen_table, defaults.pen_table) << o;
    EXPECT_EQ(s.hatch_pitch, defaults.hatch_pitch) << o;
    EXPECT_EQ(s.fill_enabled, defaults.fill_enabled) << o;
    EXPECT_EQ(s.x_offset, defaults.x_offset) << o;
    EXPECT_EQ(s.y_offset, defaults.y_offset) << o;
  }
  // The first character is not examined.
  EXPECT_EQ(settings_for({"/W1"}).hatch_pitch, 33);
  EXPECT_FALSE(settings_for({"xNF"}).fill_enabled);
  // Only the first 15 characters of an option are read.
  EXPECT_EQ(settings_for({"-X1234567890123"}).x_offset, 0);      // 13 digits: too large
  EXPECT_EQ(settings_for({"-X000000000000012"}).x_offset, 0);    // the "12" is cut off
  // The final 1 is the fifteenth character, the last one read, so it still counts and gives 1 *
  // 10.
  EXPECT_EQ(settings_for({"-X0000000000001"}).x_offset, 10);
}

}  // namespace
}  // namespace kmf2pl
