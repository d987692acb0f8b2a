// A stream carried out line by line: the state after its first lines, the
// line limit, strict and lenient reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/play.h"
#include "model/plotter.h"
#include "reader/view_buffer.h"
#include "test_streams.h"

namespace dxygl {
namespace {

using test::crlf_lines;

PlotterState state(int holder, int line_type, int line_scale, double size, int direction, double slant, Point pen,
                   bool down) {
  // Filled by position, so the order here must follow that of PlotterState.
  return {holder, line_type, line_scale, size, direction, slant, pen, down};
}

TEST(StateAfterLines, HoldsWhatTheFirstLinesSet) {
  const std::string stream = crlf_lines(
      {"^IN", "B20", "J3", "L-2", "M100,200", "D300,400", "", "S2.10", "Q5", "^SL0.25", "PA", "^IN", "J0", "R5,5"});
  const PlotterState start = initial_state(8);
  const PlotterState after_b = state(8, 0, 20, DEFAULT_CHAR_SIZE_MM, 0, 0, {0, 0}, false);
  const std::pair<int64_t, PlotterState> cases[] = {
      {0, start},
      {1, start},
      {2, after_b},
      {4, state(3, -2, 20, DEFAULT_CHAR_SIZE_MM, 0, 0, {0, 0}, false)},
      {6, state(3, -2, 20, DEFAULT_CHAR_SIZE_MM, 0, 0, {300, 400}, true)},
      {7, state(3, -2, 20, DEFAULT_CHAR_SIZE_MM, 0, 0, {300, 400}, true)},
      {10, state(3, -2, 20, 2.1, 1, 0.25, {300, 400}, true)},
      // A character moves the pen one cell on (84 steps), raised.
      {11, state(3, -2, 20, 2.1, 1, 0.25, {300, 484}, false)},
      {12, state(3, 0, DEFAULT_LINE_SCALE, DEFAULT_CHAR_SIZE_MM, 0, 0, {300, 484}, false)},
      {14, state(0, 0, DEFAULT_LINE_SCALE, DEFAULT_CHAR_SIZE_MM, 0, 0, {305, 489}, false)},
  };
  for (const auto& [lines, expected] : cases) {
    SCOPED_TRACE(lines);
    const StateAfterLines after = state_after_lines(stream, lines, start);
    EXPECT_EQ(after.lines, lines);
    EXPECT_FALSE(after.fault.has_value());
    EXPECT_EQ(after.state, expected);
  }
  // Beyond its end the stream is read whole.
  EXPECT_EQ(state_after_lines(stream, 100, start).lines, 14);
}

// What a plot resumed from a line will do: set the state afresh, with the
// same commands the stream has, and come to the same state.
TEST(StateAfterLines, AStateSetAfreshEqualsTheStateReached) {
  const std::string full = crlf_lines({"^IN", "J2", "B30", "L4", "S1.50", "Q3", "^SL-0.5", "M10,20", "PAB"});
  const StateAfterLines reached = state_after_lines(full, 9, initial_state(8));
  // M10,-100 stands in for the text: at 1.5 mm a cell is 60 steps, Q3 runs down the sheet, and two
  // characters lead from 20 to 20 - 2 * 60 = -100. Both a move and a character leave the pen
  // raised. The different starting pens, 8 and 5, do not matter because both streams select J2.
  const std::string afresh = crlf_lines({"", "^IN", "B30", "J2", "L4", "S1.50", "Q3", "^SL-0.5", "M10,-100"});
  // Nine lines take in the move; the eight used below stop just before it.
  EXPECT_EQ(state_after_lines(afresh, 9, initial_state(5)).state, reached.state);
  // The pen's place alone tells them apart.
  EXPECT_NE(state_after_lines(afresh, 8, initial_state(5)).state, reached.state);
}

TEST(StateAfterLines, AFaultAmongTheLinesIsToldWithTheStateBeforeIt) {
  const std::string stream = crlf_lines({"J2", "M5,5", "Z", "J3"});
  const StateAfterLines two = state_after_lines(stream, 2, initial_state(1));
  EXPECT_FALSE(two.fault.has_value());
  const StateAfterLines four = state_after_lines(stream, 4, initial_state(1));
  ASSERT_TRUE(four.fault.has_value());
  EXPECT_EQ(four.fault->line, 3);
  EXPECT_EQ(four.fault->message, "unknown command \"Z\"");
  // J3 after the fault is not carried out, so pen 2 is still selected.
  EXPECT_EQ(four.state, two.state);
}

TEST(Play, LenientReadingSkipsFaultsAndCarriesOutAnUnendedLastLine) {
  // D9,9 lacks its CR LF but is a complete command.
  const std::string stream = crlf_lines({"J2", "Z", "D1,2,3", "M5,5"}) + "D9,9";
  Sink nothing;
  Plotter plotter(nothing, 1);
  std::vector<std::string> faults;
  PlayOptions options;
  options.reading = Reading::lenient;
  // Called for each fault that lenient reading passes over; still_a_command tells a cut-off line
  // that is carried out all the same from one that is skipped.
  options.on_fault = [&](const LineFault& f) {
    faults.push_back(std::to_string(f.line) + (f.still_a_command ? " kept: " : ": ") + f.message);
  };
  ViewBuffer in(stream);
  const PlayResult played = play(in, plotter, options);
  EXPECT_TRUE(played.ended);
  // Faults that were passed over go to the callback alone and do not end up in the result.
  EXPECT_FALSE(played.fault.has_value());
  EXPECT_EQ(played.lines, 5);
  EXPECT_EQ(faults, (std::vector<std::string>{"2: unknown command \"Z\"",
                                              "3: malformed D command: expected pairs of numbers, got 3",
                                              "5 kept: the stream is cut off in the middle of a command (no CR LF)"}));
  EXPECT_EQ(plotter.state().pen, (Point{9, 9}));

  // Half a command at the end is skipped.
  faults.clear();
  // Three numbers leave a pair unfinished, so this cannot be carried out, unlike D9,9 above. The
  // plotter is the one used before: M5,5 takes its pen from 9,9 to 5,5, where it stays.
  const std::string half = crlf_lines({"M5,5"}) + "D5335,601,53";
  ViewBuffer half_in(half);
  EXPECT_TRUE(play(half_in, plotter, options).ended);
  EXPECT_EQ(faults, (std::vector<std::string>{"2: the stream is cut off after \"D5335,601,53\""}));
  EXPECT_EQ(plotter.state().pen, (Point{5, 5}));
}

TEST(Play, AKmfMetafileIsNoStreamHoweverItIsRead) {
  // Its lines end in a line feed alone: the whole file reads as one line.
  const std::string metafile = " Kestro KMF file\nsecond line\nI,0,\nE,0,\n";
  // Lenient reading makes no difference here: the fault ends the play and is returned in the
  // result, and on_fault is not called.
  for (const Reading reading : {Reading::strict, Reading::lenient}) {
    Sink nothing;
    Plotter plotter(nothing, 1);
    ViewBuffer in(metafile);
    PlayOptions options;
    options.reading = reading;
    int warnings = 0;
    options.on_fault = [&](const LineFault&) { ++warnings; };
    const PlayResult played = play(in, plotter, options);
    ASSERT_TRUE(played.fault.has_value());
    EXPECT_TRUE(played.fault->kmf_metafile);
    EXPECT_EQ(played.fault->line, 1);
    EXPECT_EQ(played.fault->message, "a KMF metafile, not a DXY-GL stream");
    EXPECT_EQ(warnings, 0);
  }
}

TEST(Play, StrictReadingStopsAtTheFirstFault) {
  const std::string stream = crlf_lines({"J2"}) + "M1,1";
  Sink nothing;
  Plotter plotter(nothing, 1);
  ViewBuffer in(stream);
  // Without options the reading is strict.
  const PlayResult played = play(in, plotter);
  EXPECT_FALSE(played.ended);
  ASSERT_TRUE(played.fault.has_value());
  EXPECT_EQ(played.fault->line, 2);
  EXPECT_EQ(played.fault->message, "the stream is cut off in the middle of a command (no CR LF)");
  // M1,1 would be a complete command, and lenient reading would carry it out; strict reading
  // leaves the pen where it started.
  EXPECT_EQ(plotter.state().pen, (Point{0, 0}));
}

}  // namespace
}  // namespace dxygl
