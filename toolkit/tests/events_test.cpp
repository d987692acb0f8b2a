// What the plotter tells its sinks, command by command: each event written
// as a line of text, so that a case reads as the stream and what it does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/number_text.h"
#include "model/play.h"
#include "model/plotter.h"
#include "reader/view_buffer.h"
#include "sinks/fan_out.h"
#include "test_streams.h"

namespace dxygl {
namespace {

// At most three decimals and no trailing zeros, as the expected lines show: 400 stays "400", an
// arc's point becomes "70.711".
std::string text(Point p) { return number_text(p.x, 3) + "," + number_text(p.y, 3); }

std::string text(const InkStyle& s) {
  return "J" + std::to_string(s.holder) + " L" + std::to_string(s.line_type) + " B" + std::to_string(s.line_scale);
}

// Keeps one line of text for each event in order of arrival, so that one comparison checks
// content, order and the absence of extra events. The stream's integers are printed as integers,
// computed positions through text(Point).
class EventTrace : public Sink {
 public:
  std::vector<std::string> lines;

  void command(const Command& command, int64_t line_number) override {
    if (with_commands) lines.push_back("line " + std::to_string(line_number) + " " + std::to_string(command.numbers.size()));
  }
  void initialise(const PlotterState& s) override {
    lines.push_back("initialise J" + std::to_string(s.holder) + " at " + text(s.pen));
  }
  void select_pen(int previous, int holder) override {
    lines.push_back("pen " + std::to_string(previous) + " to " + std::to_string(holder));
  }
  void move(Point from, Point to) override { lines.push_back("move " + text(from) + " to " + text(to)); }
  // "stroke" when the pen has to be lowered first, "stroke on" when it is still down from the
  // stroke before. The integers are x and y in turn, without the starting point, which stands in
  // "from".
  void stroke(const Stroke& s) override {
    std::string line = std::string(s.lowers ? "stroke" : "stroke on") + " from " + text(s.from) + " ints";
    for (int32_t v : s.xy) line += " " + std::to_string(v);
    lines.push_back(line + " " + text(s.style));
  }
  void arc(const Arc& a) override {
    std::string line = "arc from " + text(a.from) + " C" + std::to_string(a.centre_x) + "," +
                       std::to_string(a.centre_y) + "," + std::to_string(a.radius) + "," +
                       std::to_string(a.start_degrees) + "," + std::to_string(a.end_degrees) + "," +
                       std::to_string(a.chord_degrees) + " sweep " + number_text(a.sweep_degrees, 3) + " chords";
    // The chord points include the arc's start, so a sweep of 90 degrees in chords of 45 lists
    // three points.
    for (const Point p : a.chords) line += " " + text(p);
    lines.push_back(line + " " + text(a.style));
  }
  void character(const Character& c) override {
    // Indexed by the number of the shape, so the names must stand in the order of its enumerators,
    // and a new shape needs a name here.
    static const char* const SHAPES[] = {"glyph", "box", "blank", "outline"};
    // "at" is the character's place, "from" where the pen was before it, and "next" the place of
    // the following character. The code is printed in decimal: Kanji 0x3441 reads 13377.
    lines.push_back("character " + std::to_string(c.code.code) + (c.code.kanji ? " kanji " : " ") +
                    SHAPES[static_cast<int>(c.shape)] + " at " + text(c.origin) + " size " +
                    number_text(c.size_mm, 3) + " Q" + std::to_string(c.direction) + " slant " +
                    number_text(c.slant, 3) + " from " + text(c.from) + " strokes " +
                    std::to_string(c.stroke_count()) + " next " + text(c.next) + " " + text(c.style));
  }
  void end() override { lines.push_back("end"); }

  // Off by default, so most traces show only what the commands do; set it before the stream is
  // played.
  bool with_commands = false;
};

// Plays the lines as a whole stream and returns its events, closing with "end". Holder 8 is
// selected at the start unless a test says otherwise, hence the "J8" in the expected lines.
std::vector<std::string> trace(std::initializer_list<std::string_view> stream, int first_holder = 8) {
  EventTrace sink;
  Plotter plotter(sink, first_holder);
  const std::string lines = test::crlf_lines(stream);
  ViewBuffer buffer(lines);
  const PlayResult played = play(buffer, plotter);
  // The message is read only when the check fails, which is just when the fault holds a value.
  EXPECT_FALSE(played.fault.has_value()) << played.fault->message;
  return sink.lines;
}

using Trace = std::vector<std::string>;

TEST(Events, MovesAndStrokesCarryTheStreamsIntegers) {
  // "R" arrives as an ordinary move to an absolute point: 900,900 with -10,5 gives 890,905. A move
  // lifts the pen, so the draw after it is a new "stroke".
  EXPECT_EQ(trace({"M400,400", "D800,400,800,800", "D900,900", "R-10,5", "D0,0", "J2", "D1,1", "H"}),
            (Trace{"move 0,0 to 400,400",
                   "stroke from 400,400 ints 800 400 800 800 J8 L0 B40",
                   // The pen is still down: the stroke goes on without lowering it.
                   "stroke on from 800,800 ints 900 900 J8 L0 B40",
                   "move 900,900 to 890,905",
                   "stroke from 890,905 ints 0 0 J8 L0 B40",
                   "pen 8 to 2",
                   // A new pen is lowered anew.
                   "stroke from 0,0 ints 1 1 J2 L0 B40",
                   "move 1,1 to 0,0",
                   "end"}));
}

TEST(Events, InitialiseResetsTheModesAndKeepsPenAndPlace) {
  // "B20" and "L-2" raise no event of their own; they would show in the next stroke's style. After
  // "^IN" that style is back to L0 B40, while pen 3 and the place 5,6 remain.
  EXPECT_EQ(trace({"J3", "B20", "L-2", "M5,6", "^IN", "D7,8"}),
            (Trace{"pen 8 to 3", "move 0,0 to 5,6", "initialise J3 at 5,6", "stroke from 5,6 ints 7 8 J3 L0 B40", "end"}));
}

TEST(Events, ArcsCarryTheirNumbersAndTheirChords) {
  // "from" is where the pen stood, not where the arc begins: the first arc comes from 1,1 but
  // starts at 100,0. An end angle below the start turns the sweep negative, and each arc leaves
  // the pen at its last chord point.
  EXPECT_EQ(trace({"M1,1", "C0,0,100,0,90,45", "C0,0,100,90,0,45", "C0,0,100,0,10", "C10,10,5,0,720,180"}),
            (Trace{"move 0,0 to 1,1",
                   "arc from 1,1 C0,0,100,0,90,45 sweep 90 chords 100,0 70.711,70.711 0,100 J8 L0 B40",
                   "arc from 0,100 C0,0,100,90,0,45 sweep -90 chords 0,100 70.711,70.711 100,0 J8 L0 B40",
                   // Without its sixth number, chords of 5 degrees.
                   "arc from 100,0 C0,0,100,0,10,5 sweep 10 chords 100,0 99.619,8.716 98.481,17.365 J8 L0 B40",
                   // More than a turn draws one turn.
                   "arc from 98.481,17.365 C10,10,5,0,720,180 sweep 360 chords 15,10 5,10 15,10 J8 L0 B40",
                   "end"}));
}

// A size of 2.1 mm makes a cell of 84 steps.
TEST(Events, CharactersCarryTheirCellAndHowTheyAreDrawn) {
  // With Q1 the cells advance along y: 1000, 1084, 1168 and so on. A character without strokes
  // leaves the pen where it was, so the box still comes from 1000,1042. The printed CR takes a
  // cell too, and only after the last character does the raised pen move on to the next place.
  EXPECT_EQ(trace({"S2.10", "Q1", "^SL0.5", "L-3", "M1000,1000", "PI \x1bK4A\x1bH\r"}),
            (Trace{"move 0,0 to 1000,1000",
                   "character 73 glyph at 1000,1000 size 2.1 Q1 slant 0.5 from 1000,1000 strokes 1 next 1000,1084 J8 L0 B40",
                   "character 32 glyph at 1000,1084 size 2.1 Q1 slant 0.5 from 1000,1042 strokes 0 next 1000,1168 J8 L0 B40",
                   "character 13377 kanji box at 1000,1168 size 2.1 Q1 slant 0.5 from 1000,1042 strokes 1 next 1000,1252 J8 L0 B40",
                   "character 13 blank at 1000,1252 size 2.1 Q1 slant 0.5 from 991.6,1180.6 strokes 0 next 1000,1336 J8 L0 B40",
                   "move 991.6,1180.6 to 1000,1336",
                   "end"}));
}

TEST(Events, EveryLineIsToldBeforeWhatItDoes) {
  EventTrace sink;
  sink.with_commands = true;
  Plotter plotter(sink, 1);
  test::plot_lines(plotter, {"J2", "", "D1,2,3,4"});
  EXPECT_EQ(sink.lines, (Trace{"line 1 1", "pen 1 to 2", "line 2 0", "line 3 4", "stroke from 0,0 ints 1 2 3 4 J2 L0 B40"}));
}

TEST(FanOut, FeedsEverySinkTheSameEvents) {
  EventTrace first;
  EventTrace second;
  FanOut both;
  both.add(first);
  both.add(second);
  Plotter plotter(both.feed(), 1);
  test::plot_lines(plotter, {"J2", "M1,1", "D2,2", "C0,0,1,0,360,180", "PA"});
  // Pen, move, stroke, arc, then the character and the move after it. The fixed count keeps the
  // comparison below from passing on two empty traces.
  EXPECT_EQ(first.lines.size(), 6u);
  EXPECT_EQ(first.lines, second.lines);

  // One sink is fed straight.
  FanOut one;
  one.add(first);
  // Compares addresses: with a single sink, feed() must return that very sink, with no forwarding
  // in between.
  EXPECT_EQ(&one.feed(), &first);
}

}  // namespace
}  // namespace dxygl
