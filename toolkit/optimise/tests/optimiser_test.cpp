/*
 * Feeds plotter streams to the optimiser and checks the result, either byte for byte against lines
 * worked out by hand or by asking compare_drawings whether input and output draw the same. Short
 * streams pin the exact output; random, garbled and converted ones rest on the comparison, and
 * pen_selections counts how often a plot takes up each pen. Many checks run in both modes: runs
 * keeps the colours in their order, pens gathers each pen's items within a plot.
 */
#include "optimiser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "drawings.h"
#include "marks.h"

namespace dxygl::optimise {
namespace {

using testing::lines;
using testing::mode;
using testing::optimised;

// One row of the table below: two whole streams, and the text printed when they fail. Both modes
// share the one expected output, so a row must be a stream in which gathering the pens changes
// nothing.
struct StreamCase {
  const char* what;
  std::string in;
  std::string out;
};

// The exact lines written for small streams: what is dropped, what is
// joined, what is kept in place.
TEST(Optimiser, WritesOnlyWhatChangesSomething) {
  // Two rules explain many of the outputs. A stroke may be entered at either end: after D10,0 a
  // second stroke from 0,0 to 10,0 comes out as M10,0 and D0,0. A relative move replaces an
  // absolute one where it is shorter: from 200,100 to 210,100, R10,0 takes five characters and
  // M210,100 eight.
  const StreamCase cases[] = {
      {"a pen line for the pen held, moves overtaken, attribute lines that change nothing",
       lines({"^IN", "J1", "J1", "M0,0", "M100,100", "D200,100", "L0", "B40"}),
       lines({"^IN", "J1", "M100,100", "D200,100"})},
      {"a relative move where it is shorter",
       lines({"^IN", "J1", "M100,100", "D200,100", "M5000,5000", "M210,100", "D300,100"}),
       lines({"^IN", "J1", "M100,100", "D200,100", "R10,0", "D300,100"})},
      {"a solid stroke that starts where the last ended goes on drawing",
       lines({"^IN", "J1", "M0,0", "D100,0", "M100,0", "D100,100"}), lines({"^IN", "J1", "M0,0", "D100,0,100,100"})},
      {"a dashed one lifts the pen to start its pattern afresh",
       lines({"^IN", "J1", "L-2", "M0,0", "D100,0", "M100,0", "D100,100"}),
       lines({"^IN", "J1", "L-2", "M0,0", "D100,0", "R0,0", "D100,100"})},
      {"a stroke drawn twice is drawn twice, the second time backwards",
       lines({"^IN", "J1", "M0,0", "D10,0", "M0,0", "D10,0"}), lines({"^IN", "J1", "M0,0", "D10,0,0,0"})},
      {"dots stay dots, as many as there were", lines({"^IN", "J1", "M5,5", "D5,5", "D5,5"}),
       lines({"^IN", "J1", "M5,5", "D5,5,5,5"})},
      {"text: one move a character, attribute lines only where they change something",
       lines({"^IN", "S2.80", "Q0", "^SL0", "M7000,7600", "M7016,7600", "PF", "M7114,7600", "M7114,7600", "Po"}),
       lines({"^IN", "S2.80", "M7016,7600", "PF", "M7114,7600", "Po"})},
      {"bold text: a print, a relative move and the print again stay together",
       lines({"^IN", "J1", "M100,100", "PA", "R10,0", "PA", "M500,500", "PB"}),
       lines({"^IN", "J1", "M100,100", "PA", "R10,0", "PA", "M500,500", "PB"})},
      {"a draw from where a circle ends needs no move",
       lines({"^IN", "J1", "C100,100,50,0,360", "D300,300"}), lines({"^IN", "J1", "C100,100,50,0,360", "D300,300"})},
      {"a draw from where an arc ends between steps stays with the arc",
       lines({"^IN", "J1", "C100,100,50,0,45", "D300,300"}), lines({"^IN", "J1", "C100,100,50,0,45", "D300,300"})},
      {"each plot's first item gets its move",
       lines({"^IN", "J1", "M0,0", "D10,0", "^IN", "M0,0", "D10,0"}),
       lines({"^IN", "J1", "M0,0", "D10,0", "^IN", "M10,0", "D0,0"})},
      // After it, where the pen stands is not known: a move comes first.
      {"a line the optimiser does not know stays where it was, with the path it interrupts",
       lines({"^IN", "J1", "M0,0", "D10,0", "XYZ", "M0,0", "D10,0"}),
       lines({"^IN", "J1", "M0,0", "D10,0", "XYZ", "M10,0", "D0,0"})},
      {"and with the pen where it was", lines({"^IN", "J1", "M0,0", "D10,0", "M50,50", "XYZ", "M0,0", "D10,0"}),
       lines({"^IN", "J1", "M0,0", "D10,0", "M50,50", "XYZ", "M10,0", "D0,0"})},
      {"a path that changes its line type is cut where it changes",
       lines({"^IN", "J1", "L-2", "M0,0", "D10,0", "L3", "D20,0"}),
       lines({"^IN", "J1", "L-2", "M0,0", "D10,0", "L3", "R0,0", "D20,0"})},
      {"a solid one goes on across a line scale", lines({"^IN", "J1", "M0,0", "D10,0", "B50", "D20,0"}),
       lines({"^IN", "J1", "M0,0", "D10,0", "B50", "D20,0"})},
      {"a draw after a print and a pen change stays with them",
       lines({"^IN", "J1", "M100,100", "PA", "J2", "D500,500"}),
       lines({"^IN", "J1", "M100,100", "PA", "J2", "D500,500"})},
      {"a draw before any move draws from where the pen was found", lines({"^IN", "J1", "D10,10", "M0,0", "D5,5"}),
       lines({"^IN", "J1", "D10,10", "M5,5", "D0,0"})},
      {"the pen is parked where the stream parked it", lines({"^IN", "J1", "M0,0", "D10,0", "M20,20", "H"}),
       lines({"^IN", "J1", "M0,0", "D10,0", "H"})},
      {"a last line without CR LF is kept as it is", "^IN\r\nJ1\r\nM0,0\r\nD10,0", "^IN\r\nJ1\r\nM0,0\r\nD10,0"},
      {"empty lines are dropped", lines({"^IN", "", "J1", "", "M0,0", "D10,0"}), lines({"^IN", "J1", "M0,0", "D10,0"})},
  };
  for (const StreamCase& c : cases) {
    for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
      EXPECT_EQ(optimised(c.in, mode(m)), c.out) << c.what;
      // Compares the input with the expected lines, not with what the optimiser wrote, so a wrong
      // row shows up even where the optimiser agrees with it.
      EXPECT_TRUE(compare_drawings(c.in, c.out).same) << c.what;
    }
  }
}

TEST(Optimiser, RunsKeepTheOrderOfTheColoursPensPutEachPensItemsTogether) {
  const std::string in = lines({"^IN", "J1", "M0,0", "D10,0", "J2", "M0,10", "D10,10", "J1", "M0,20", "D10,20"});
  // The first stroke ends at 10,0, so the one at height 10 is entered at its right end, where
  // R0,10 is shorter than M10,10. It ends at 0,10; from there M0,20 and R0,10 are equally long,
  // and the absolute move is kept.
  EXPECT_EQ(optimised(in, mode(OptimiseMode::runs)),
            lines({"^IN", "J1", "M0,0", "D10,0", "J2", "R0,10", "D0,10", "J1", "M0,20", "D10,20"}));
  // Pen 1's second stroke now follows its first, entered at 10,20 and left at 0,20, and pen 2
  // starts ten steps from there.
  EXPECT_EQ(optimised(in, mode(OptimiseMode::pens)),
            lines({"^IN", "J1", "M0,0", "D10,0", "R0,20", "D0,20", "J2", "M0,10", "D10,10"}));
  OptimiseOptions given = mode(OptimiseMode::pens);
  given.pen_order = {2, 1};
  // Pen 2 leaves off at 10,10, ten steps from an end of each of pen 1's strokes; the tie goes to
  // the earlier stroke, entered at 10,0.
  EXPECT_EQ(optimised(in, given), lines({"^IN", "J2", "M0,10", "D10,10", "J1", "M10,0", "D0,0", "M0,20", "D10,20"}));
}

// Where the pen stands before the first move is not known, so a drawing
// from there stays first; with pens together, the items of its pen follow it
// (before the pens of an order given: nothing can go before that drawing).
TEST(Optimiser, ADrawingFromWhereThePenWasFoundStaysFirstAndItsPenGoesOn) {
  const std::string in = lines({"^IN", "J1", "D10,10", "J2", "M0,0", "D5,5", "J1", "M20,20", "D30,30"});
  OptimiseOptions given = mode(OptimiseMode::pens);
  given.pen_order = {2, 1};
  const std::string together = lines({"^IN", "J1", "D10,10", "M20,20", "D30,30", "J2", "M5,5", "D0,0"});
  const std::pair<OptimiseOptions, std::string> cases[] = {
      {mode(OptimiseMode::runs), lines({"^IN", "J1", "D10,10", "J2", "M5,5", "D0,0", "J1", "M20,20", "D30,30"})},
      {mode(OptimiseMode::pens), together},
      {given, together},
  };
  for (const auto& [options, out] : cases) {
    EXPECT_EQ(optimised(in, options), out);
    EXPECT_TRUE(compare_drawings(in, out).same);
  }
  // The pen found, then a path of two lines and a dot of the found pen.
  const std::string found = lines({"^IN", "D10,10", "D20,10", "J2", "M0,0", "D5,5", "^IN", "J1", "M7,7", "D7,7"});
  // No J line names the found pen, so none is written for it, and its two draws stay separate
  // lines instead of being joined into one D. The second plot needs its J1 because J2 was the last
  // pen taken.
  for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
    EXPECT_EQ(optimised(found, mode(m)), lines({"^IN", "D10,10", "D20,10", "J2", "M5,5", "D0,0", "^IN", "J1", "M7,7", "D7,7"}));
  }
}

TEST(Optimiser, RandomDrawingsDrawTheSameInBothModes) {
  for (uint64_t seed = 1; seed <= 180; ++seed) {
    testing::DrawingShape shape;
    // Gives one, two and three plots in turn; the last thirty seeds set found_start as well. Seed
    // 151, for example, makes 1 + 151 % 3 = 2 plots with found_start set.
    shape.plots = 1 + static_cast<int>(seed % 3);
    shape.found_start = seed > 150;
    const std::string plain = testing::random_drawing(seed, shape);
    for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
      const std::string out = optimised(plain, mode(m));
      const DrawingComparison same = compare_drawings(plain, out);
      ASSERT_TRUE(same.same) << "seed " << seed << " mode " << static_cast<int>(m) << "\n"
                             << same.report << "\n--- plain\n"
                             << plain << "\n--- optimised\n"
                             << out;
    }
  }
}

}  // namespace
}  // namespace dxygl::optimise

namespace dxygl::optimise {
namespace {

// The pens each plot draws with, and how often each is taken up.
std::vector<std::map<std::string, int>> pen_selections(std::string_view stream) {
  // One map for each ^IN, in stream order. A pen is entered only when the plot has a line for it,
  // so a count is at least 1.
  std::vector<std::map<std::string, int>> plots;
  for_each_line(stream, [&](std::string_view line, bool) {
    if (line == "^IN") plots.emplace_back();
    // The whole line is the key, such as J1. Pen lines before the first ^IN belong to no plot and
    // are passed over; without that check back() would be called on an empty vector.
    if (!line.empty() && line[0] == 'J' && !plots.empty()) ++plots.back()[std::string(line)];
  });
  return plots;
}

// Also where the first plot draws before its first move: that drawing stays
// first, and its pen's other items follow it.
TEST(Optimiser, PensTogetherTakeEachPenOncePerPlot) {
  for (const bool found_start : {false, true}) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      testing::DrawingShape shape;
      shape.plots = 3;
      shape.awkward = false;
      shape.found_start = found_start;
      const std::string plain = testing::random_drawing(seed, shape);
      for (const std::vector<int>& order : {std::vector<int>{}, {4, 3, 2, 1}}) {
        OptimiseOptions options = mode(OptimiseMode::pens);
        options.pen_order = order;
        const std::string out = optimised(plain, options);
        for (const auto& plot : pen_selections(out)) {
          for (const auto& [pen, times] : plot) {
            EXPECT_EQ(times, 1) << "seed " << seed << " " << pen << (found_start ? " found start" : "");
          }
        }
        // The count alone would pass a stream that had lost items; the comparison rules that out.
        EXPECT_TRUE(compare_drawings(plain, out).same) << "seed " << seed;
      }
    }
  }
}

// A plot large enough that its pens are toured at once (strokes, dots and
// prints in four pens and two line types, nothing that binds items
// together): the same stream on one thread as on several, drawing what the
// plain one draws, each pen taken once.
TEST(Optimiser, ALargePlotComesOutTheSameOnAnyNumberOfThreads) {
  std::mt19937 random(11);
  auto at = [&] { return std::to_string(random() % 16000) + "," + std::to_string(random() % 11000); };
  std::string plain = "^IN\r\n";
  // Each pass adds one item with a move of its own, which takes the plot 5000 items past the
  // threshold.
  for (size_t i = 0; i < TOURS_AT_ONCE_FROM + 5000; ++i) {
    if (i % 40 == 0) plain += "J" + std::to_string(1 + random() % 4) + "\r\n" + (random() % 3 == 0 ? "L2\r\n" : "L0\r\n");
    const std::string p = at();
    // The order of the tests matters: i = 35 gives a print though it is a multiple of 7 too. i = 7
    // gives a dot, a draw to the point the pen stands on, and i = 1 a stroke of two lines.
    plain += "M" + p + "\r\n" + (i % 5 == 0 ? "PA\r\n" : i % 7 == 0 ? "D" + p + "\r\n" : "D" + at() + "," + at() + "\r\n");
  }
  OptimiseOptions options = mode(OptimiseMode::pens);
  options.threads = 1;
  const std::string one = optimised(plain, options);
  // Fewer threads than the four pens, and more: neither how the tours are shared out nor which
  // finishes first may show in the output.
  for (unsigned threads : {2u, 5u}) {
    options.threads = threads;
    EXPECT_EQ(optimised(plain, options), one) << threads << " threads";
  }
  const DrawingComparison same = compare_drawings(plain, one);
  EXPECT_TRUE(same.same) << same.report;
  const auto plots = pen_selections(one);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].size(), 4u);
  for (const auto& [pen, times] : plots[0]) EXPECT_EQ(times, 1) << pen;
}

TEST(Optimiser, TheSameStreamWhateverPiecesItComesIn) {
  const std::string plain = testing::random_drawing(7, testing::DrawingShape{});
  for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
    const std::string whole = optimised(plain, mode(m));
    EXPECT_EQ(optimised(plain, mode(m)), whole);
    // Pieces of one byte part CR from LF and commands from their numbers, seven cuts lines at
    // shifting places, and 4096 can hold many lines at once.
    for (size_t piece : {1, 2, 7, 4096}) {
      std::string out;
      StringSink sink(out);
      StreamOptimiser optimiser(mode(m), sink);
      for (size_t at = 0; at < plain.size(); at += piece) ASSERT_TRUE(optimiser.feed(plain.substr(at, piece)));
      // What is still held when the input ends is written here, so out can be compared only
      // afterwards.
      ASSERT_TRUE(optimiser.finish());
      EXPECT_EQ(out, whole) << "pieces of " << piece;
    }
  }
}

TEST(Optimiser, SavingsCountBothStreams) {
  const std::string in = lines({"^IN", "J1", "M0,0", "D10,0", "J2", "M1000,0", "D1010,0", "J1", "M20,0", "D30,0"});
  Savings savings;
  const std::string out = optimised(in, mode(OptimiseMode::pens), &savings);
  EXPECT_EQ(savings.before.bytes, static_cast<int64_t>(in.size()));
  EXPECT_EQ(savings.after.bytes, static_cast<int64_t>(out.size()));
  EXPECT_EQ(savings.before.pen_changes, 3);
  EXPECT_EQ(savings.after.pen_changes, 2);
  // Before, the pen travels up from 10 to 1000 and from 1010 back to 20, 990 steps each. After, it
  // goes from 10 to 20 and from 30 to 1000. The leading 0 is the first move, to 0,0.
  EXPECT_EQ(savings.before.up_steps, 0 + 990 + 990);
  EXPECT_EQ(savings.after.up_steps, 0 + 10 + 970);
  // 1980 steps read as 49.5 mm, so a millimetre is 40 steps. Of the five bytes saved, four are the
  // second J1 with its CR LF, and one comes from R970,0 in place of M1000,0.
  EXPECT_EQ(describe_savings(savings),
            "pen-up travel 49.5 mm -> 24.5 mm, pen changes 3 -> 2, bytes 62 -> 57, "
            "estimated time 0:00:09 -> 0:00:06");
}

TEST(Optimiser, RefusesAPlotBeyondTheBudgetBeforeWritingIt) {
  const std::string small = lines({"^IN", "J1", "M0,0", "D10,0"});
  std::string large = "^IN\r\n";
  // Stroke i ends at height 5 and the next starts at height 0, so none can be joined to the one
  // before: the plot holds 200 separate strokes.
  for (int i = 0; i < 200; ++i) large += "M" + std::to_string(i) + ",0\r\nD" + std::to_string(i) + ",5\r\n";
  OptimiseOptions options = mode(OptimiseMode::pens);
  options.memory_budget = batch_memory(100, 200, 0);
  std::string out;
  std::string error;
  EXPECT_FALSE(optimise_stream(small + large, options, out, nullptr, &error));
  // The plot before the refused one is already out, and not a line of the refused one is, so the
  // output ends at a plot's end.
  EXPECT_EQ(out, small);
  EXPECT_EQ(error, "the plot from line 5 on is too large to optimise: it needs more than the memory budget of " +
                       std::to_string(options.memory_budget) + " bytes (--optimize-memory=SIZE sets it)");
  options.memory_budget = 64 * MEBIBYTE;
  EXPECT_TRUE(optimise_stream(small + large, options, out, nullptr, &error)) << error;
}

}  // namespace
}  // namespace dxygl::optimise

namespace dxygl::optimise {
namespace {

// The converter's stream of the demo sheet.
std::string demo_stream() {
  // The process id keeps test runs going on at the same time from writing each other's file.
  const std::string plt = ::testing::TempDir() + "optimise_demo_" + std::to_string(::getpid()) + ".plt";
  const std::string command =
      std::string("'") + KMF2PL_BINARY + "' '" + KMF2PL_SOURCE_DIR + "/examples/demo.kmf' '" + plt + "' 2>/dev/null";
  // A fatal assertion cannot be used in a function that returns a value. The run goes on after a
  // failure, and the caller stops if the stream is empty.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(plt, std::ios::binary);
  std::ostringstream stream;
  stream << in.rdbuf();
  std::remove(plt.c_str());
  return stream.str();
}

TEST(Optimiser, TheDemoSheetDrawsTheSameInFewerPenChanges) {
  const std::string plain = demo_stream();
  ASSERT_FALSE(plain.empty());
  for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
    Savings savings;
    const std::string out = optimised(plain, mode(m), &savings);
    const DrawingComparison same = compare_drawings(plain, out);
    EXPECT_TRUE(same.same) << same.report;
    EXPECT_LT(savings.after.bytes, savings.before.bytes);
    // Pen changes may stay level, unlike the bytes: runs keeps the colours in order and may find
    // none to save.
    EXPECT_LE(savings.after.pen_changes, savings.before.pen_changes);
    if (m == OptimiseMode::pens) {
      for (const auto& plot : pen_selections(out)) {
        for (const auto& [pen, times] : plot) EXPECT_EQ(times, 1) << pen;
      }
    }
  }
}

}  // namespace
}  // namespace dxygl::optimise

namespace dxygl::optimise {
namespace {

// Lines of commands, near-commands and bytes of every kind: nothing may
// break the optimiser, and what it writes draws what the lines draw.
std::string garbled_stream(uint32_t seed) {
  uint64_t state = seed;
  // A linear congruential step modulo 2^64. The low bits of such a generator repeat in short
  // cycles, so only the upper 31 are handed out.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  static const char* const HEADS[] = {"M", "D", "R", "P", "C", "J", "L", "B", "S", "Q", "H", "^IN", "^SL", "X", ""};
  // Digits and commas make up 13 of the 24 characters, so many lines come close to real commands.
  // The index below is taken modulo the size less one to leave out the closing zero byte.
  static const char ALPHABET[] = "0123456789,,,--+.MDP\x1bKH ";
  std::string out;
  const uint32_t count = 20 + next() % 80;
  for (uint32_t i = 0; i < count; ++i) {
    out += HEADS[next() % (sizeof HEADS / sizeof HEADS[0])];
    const uint32_t length = next() % 14;
    for (uint32_t c = 0; c < length; ++c) out += ALPHABET[next() % (sizeof ALPHABET - 1)];
    // Now and then a bare CR or LF, or no line end at all at the close.
    const uint32_t end = next() % 40;
    out += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
  }
  // One stream in three, on average, loses its last two bytes, mostly the closing CR LF; after a
  // bare CR or LF a byte before it goes too. The subtraction cannot wrap, as at least 20 lines of
  // one byte or more were added.
  if (next() % 3 == 0) out.resize(out.size() - 2);
  return out;
}

TEST(Optimiser, GarbledStreamsComeOutDrawingTheSame) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string plain = garbled_stream(seed);
    for (OptimiseMode m : {OptimiseMode::runs, OptimiseMode::pens}) {
      const std::string out = optimised(plain, mode(m));
      const DrawingComparison same = compare_drawings(plain, out);
      ASSERT_TRUE(same.same) << "seed " << seed << "\n" << same.report;
    }
  }
}

}  // namespace
}  // namespace dxygl::optimise
