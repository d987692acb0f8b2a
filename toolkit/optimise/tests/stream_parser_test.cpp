/*
 * Runs short streams through the parser and checks the items it cuts them into. model_of feeds the
 * lines to a parser in order, ends the plot and has describe turn the batch into one line of text,
 * so that a case is a pair of strings and a mismatch can be read directly.
 */
#include "stream_parser.h"

#include <gtest/gtest.h>

#include "drawings.h"
#include "pen_plotter.h"

namespace dxygl::optimise {
namespace {

using testing::lines;

std::string point(StepPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The batch in words: each item's kind, where it starts and ends, its flags
// and how many points or line bytes it holds.
std::string describe(const Batch& batch) {
  // Indexed by the value of ItemKind, so the words must stay in the order of that enumeration.
  static const char* const KINDS[] = {"stroke", "mark", "barrier", "exit", "plot", "park"};
  std::string out;
  for (const Item& item : batch.items) {
    if (!out.empty()) out += " ";
    out += KINDS[static_cast<int>(item.kind)];
    if (item.kind == ItemKind::plot_start) continue;
    out += "(" + point(item.start) + ">" + point(item.end);
    if (item.has(item_flag::END_OFF_GRID)) out += " off";
    if (item.has(item_flag::NEEDS_NO_MOVE)) out += " free";
    if (item.has(item_flag::PRINTS)) out += " prints";
    if (item.has(item_flag::HOME)) out += " home";
    if (item.has(item_flag::UNPLACED)) out += " unplaced";
    if (item.kind == ItemKind::stroke) out += " " + std::to_string(item.size) + "p";
    if (item.kind == ItemKind::mark || item.kind == ItemKind::barrier) out += " " + std::to_string(item.size) + "b";
    out += ")";
  }
  return out;
}

std::string model_of(const std::string& stream) {
  StateTables tables;
  StreamParser parser(tables);
  Batch batch;
  for_each_line(stream, [&](std::string_view line, bool terminated) { parser.line(line, terminated, batch); });
  // A stream may end with a path or a move still pending, so the plot is ended before the batch is
  // described.
  parser.end_plot(batch);
  return describe(batch);
}

TEST(StreamParser, CutsTheStreamIntoItems) {
  // Byte counts include CR LF: PA, R10,0 and PA make 4 + 7 + 4 = 15, while the move before them
  // only sets the start. The ends show that a printed character advances the pen by 120 here: 120
  // + 10 + 120 = 250, and 7 + 120 = 127. In the last case D1,1 has no line end, so it counts four
  // bytes and the end stays at 0,0.
  const std::pair<std::string, std::string> cases[] = {
      {lines({"M0,0", "D10,0", "D20,0,20,5"}), "stroke(0,0>20,5 4p)"},
      {lines({"M0,0", "D10,0", "S3", "D20,0"}), "stroke(0,0>20,0 3p)"},
      {lines({"M0,0", "D10,0", "B50", "D20,0"}), "stroke(0,0>10,0 2p) stroke(10,0>20,0 2p)"},
      {lines({"L-2", "M0,0", "D10,0", "L3", "D20,0"}), "stroke(0,0>10,0 2p) stroke(10,0>20,0 2p)"},
      {lines({"M0,0", "PA", "R10,0", "PA", "M5,5"}), "mark(0,0>250,0 off prints 15b) park(5,5>5,5)"},
      {lines({"C0,0,10,0,360"}), "mark(10,0>10,0 free 15b)"},
      {lines({"C0,0,10,0,45", "D5,5"}), "mark(10,0>5,5 free 20b)"},
      {lines({"C0,0,10,0,45", "J2", "D5,5"}), "barrier(10,0>5,5 free 24b) exit(5,5>5,5)"},
      {lines({"D1,1", "D2,2", "M0,0", "D3,3"}), "barrier(0,0>2,2 free unplaced 12b) exit(2,2>2,2) stroke(0,0>3,3 2p)"},
      {lines({"J1", "D1,1", "J2", "M0,0", "D3,3"}), "barrier(0,0>1,1 free unplaced 6b) exit(1,1>1,1) stroke(0,0>3,3 2p)"},
      {lines({"^IN", "D1,1", "^IN", "D2,2"}), "plot barrier(0,0>1,1 free unplaced 6b) exit(1,1>1,1) plot stroke(1,1>2,2 2p)"},
      {lines({"M0,0", "D1,1", "XYZ", "M4,4"}), "barrier(0,0>1,1 off free 17b) exit(1,1>1,1 off) park(4,4>4,4)"},
      {lines({"M7,7", "XYZ", "PA"}), "barrier(7,7>127,7 off 9b) exit(127,7>127,7 off)"},
      {lines({"M0,0", "D1,1", "H", "^IN", "M3,3", "D4,4", "M9,9"}),
       "stroke(0,0>1,1 2p) park(0,0>0,0 home) plot stroke(3,3>4,4 2p) park(9,9>9,9)"},
      {lines({"M32760,0", "R10,0", "PA", "M0,0"}), "mark(32760,0>32890,0 off prints 11b) park(0,0>0,0)"},
      {"M0,0\r\nD1,1", "barrier(0,0>0,0 off 4b) exit(0,0>0,0 off)"},
  };
  for (const auto& [stream, model] : cases) EXPECT_EQ(model_of(stream), model) << stream;
}

}  // namespace
}  // namespace dxygl::optimise
