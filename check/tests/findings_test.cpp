// What --check finds in KMF records: each kind of finding shown by a small
// input, with the exact lines it reports.  Options are in options_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_support.h"

namespace kmf2pl::check {
namespace {

using test::at;
using test::check_records;

struct Case {
  std::string records;  // the lines after the header and the second line
  // The findings joined in the order they are reported. Several findings for one line are separate
  // at() strings, so swapping them fails the case.
  std::string expected;
  // Arguments for the check's command line; the default lets a case that needs none leave them
  // out.
  std::vector<std::string> options = {};
};

// Runs the cases; a case reports exactly its lines and exits 1, or 0 when
// it expects nothing.
void expect_findings(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the records
  // printed with it tell which case failed.
  for (const Case& c : cases) {
    const test::CheckOutput r = check_records(c.records, c.options);
    EXPECT_EQ(r.findings, c.expected) << c.records;
    EXPECT_EQ(r.status, c.expected.empty() ? 0 : 1) << c.records;
    // Faults in the records belong in the findings; the err text has to stay empty even for a case
    // that exits 1.
    EXPECT_EQ(r.err, "") << c.records;
    // rfind with position 0 can match only at the start, so this tests a prefix. The rest of the
    // summary is left open, so changes to its wording do not break these cases.
    EXPECT_EQ(r.summary.rfind("in.kmf: ", 0), 0u) << c.records;
  }
}

// A plot around the records, which start on line 4.
std::string plot(std::string_view records) { return "I,0,\n" + std::string(records) + "E\n"; }
// The same after a font and a move, for text records: they start on line 6.
std::string text_plot(std::string_view records) { return plot("F,6,0,0,10,0,0,0,\nM,2,0,0,\n" + std::string(records)); }

// Guards against false alarms. A plus sign, a leading blank, "-0" and leading zeros are all good
// numbers. The lost "3" of "M,2,1,2,3" is a surplus field, so losing it changes nothing. In the
// text line, \xc3\xa9 is a two-byte UTF-8 character, which could also be two single-byte katakana
// and so is let through, and "a\\nb,," ends at its last comma, which keeps the first comma as
// text.
TEST(Findings, NoneInAPlainPlot) {
  expect_findings({
      {plot("A,4,0,0,1,\nL,4,1000,1000,5000,5000,\nO,1,2,\nC,4,1000,1000,500,10,\nM,2,+40, 12,\nM,2,-0,0012,\n"), ""},
      {plot("  \n\n\t\n"), ""},                  // blank lines are no records and no fault
      {plot("L,4,1,2,3,4, \nM,2,1,2,3\n"), ""},  // nothing read is lost
      {text_plot("S,-1,Caf\xc3\xa9,\nK,-1,\x93\xfa\x96{,\nS,-1,a\\nb,,\n"), ""},
  });
}

// A skipped line is reported with its likely cause. The blank before "L" brings the hint that a
// record was meant, while the one before "x" does not, since "x" is no record letter either. An
// unprintable byte such as 0x1b is shown as an escape.
TEST(Findings, LinesThatAreNoRecord) {
  expect_findings({
      {plot(" L,4,1000,1000,5000,5000,\n"),
       at(4,
          "the line begins with a blank, so it is no record and is skipped: without the blank it would be an \"L\" "
          "record")},
      {plot(" x\n"), at(4, "the line begins with a blank, so it is no record and is skipped")},
      {plot("l,4,1000,1000,5000,5000,\n"),
       at(4,
          "\"l\" is a lower-case letter, so the line is no record and is skipped: record letters are upper case "
          "(\"L\")")},
      {plot("Q,1,2,\n"), at(4, "\"Q\" is no record letter, so the line is skipped")},
      {plot("\x1b,1,\n"), at(4, "\"\\x1b\" is no record letter, so the line is skipped")},
  });
}

// Each case gives two findings: the wrong separator, then the fields that are missing because of
// it. Numbering starts at 0 with the count after the letter, so in "L,4,1000 1000,5000,5000,"
// field 0 is 4, field 1 is "1000 1000", fields 2 and 3 are 5000, and field 4 is missing.
TEST(Findings, SeparatorsThatAreNotCommas) {
  expect_findings({
      {plot("L 4 1000 1000 5000 5000\n"),
       at(4,
          "numbers separated by \" \" instead of commas: only a comma ends a field, so \"4 1000 1000 5000 5000\" "
          "is not read") +
           at(4, "the record ends early: fields 1 to 4 are missing: they are read as 0")},
      {plot("L;4;1000;1000;5000;5000;\n"),
       at(4,
          "numbers separated by \";\" instead of commas: only a comma ends a field, so \"4;1000;1000;5000;5000;\" "
          "is not read") +
           at(4, "the record ends early: fields 1 to 4 are missing: they are read as 0")},
      {plot("L,4,1000,1000,5000 5000\n"),
       at(4,
          "numbers separated by \" \" instead of commas: only a comma ends a field, so \"5000 5000\" after the "
          "last comma is not read") +
           at(4, "the record ends early: fields 3 and 4 are missing: they are read as 0")},
      {plot("L,4,1000 1000,5000,5000,\n"),
       at(4,
          "numbers separated by \" \" instead of commas: only a comma ends a field, so \"1000 1000\" is read as "
          "one field") +
           at(4, "the record ends early: field 4 (end y) is missing: it is read as 0")},
  });
}

TEST(Findings, LastFieldWithoutItsComma) {
  expect_findings({
      {plot("L,4,1000,1000,5000,5000\n"),
       at(4, "the last field \"5000\" has no comma after it and is lost: field 4 (end y) is missing: it is read as 0")},
      {plot("L,4,1000,1000,5000\n"),
       at(4,
          "the last field \"5000\" has no comma after it and is lost: fields 3 and 4 are missing: they are read "
          "as 0")},
      {plot("C,4,1000,1000,500,1\n"),
       at(4,
          "the last field \"1\" has no comma after it and is lost: field 4 (fill flag) is missing: the circle "
          "draws nothing")},
      {plot("C,4,1000,1000,500,\n"),
       at(4, "the record ends early: field 4 (fill flag) is missing: the circle draws nothing")},
      {plot("M,2,100\n"),
       at(4,
          "the last field \"100\" has no comma after it and is lost: fields 1 and 2 are missing: they are read as "
          "0")},
      // The last line of a file without its line feed.
      {"I,0,\nE,0,\nL,4,1,2,3,4", at(5,
                                     "the last field \"4\" has no comma after it and is lost: field 4 (end y) is "
                                     "missing: it is read as 0") +
                                      at(5,
                                         "the L record comes after the E record of line 4: it is plotted after "
                                         "the pen has gone home")},
  });
}

// Cutting comes before conversion, so one field can give two findings: "12345678" is cut to
// 1234567, and 1234567 - 19 * 65536 = -10617 is what 16 bits keep.
TEST(Findings, FieldsCutOrBeyondTheSlots) {
  std::string many = "M,2,100,200,";
  // The count and two coordinates plus 66 zeros make 69 fields, numbered 0 to 68, so fields 64 to
  // 68 have no slot.
  for (int i = 0; i < 66; ++i) many += "0,";
  expect_findings({
      {plot("M,2,12345678,100,\n"),
       at(4, "field 1 (x) \"12345678\" is longer than 7 characters: only \"1234567\" is read") +
           at(4, "field 1 (x) \"1234567\" is outside -32768 to 32767: it is read as -10617")},
      {plot(many + "\n"), at(4, "the record has 69 fields: those after field 63 are dropped")},
  });
}

// Numbers wrap at 16 bits and are not clamped: 40000 - 65536 = -25536, and -32769 + 65536 = 32767.
// Reading stops at the first character that does not fit, so "12a" gives 12 and "--5" gives 0. The
// M record before the N record keeps the finding about an N without a starting point out of that
// case.
TEST(Findings, NumbersThatAreNoNumbersOrWrap) {
  expect_findings({
      {plot("M,2,40000,100,\n"), at(4, "field 1 (x) \"40000\" is outside -32768 to 32767: it is read as -25536")},
      {plot("M,2,0,0,\nN,2,1,-32769,\n"),
       at(5, "field 2 (dy) \"-32769\" is outside -32768 to 32767: it is read as 32767")},
      {plot("M,2,,100,\n"), at(4, "field 1 (x) is empty: it is read as 0")},
      {plot("M,2,12a,100,\n"), at(4, "field 1 (x) \"12a\" is no number: it is read as 12")},
      {plot("M,2,100,--5,\n"), at(4, "field 2 (y) \"--5\" is no number: it is read as 0")},
  });
}

// The consequence depends on the record: with A and F no pen is selected for what follows, while
// with O it is the filled shapes that get whatever pen is in the holder. Both sides of the range
// are tried, with 8, 9 and -1.
TEST(Findings, ColoursOutsideZeroToSeven) {
  expect_findings({
      {plot("A,4,0,0,9,\n"), at(4,
                                "field 3 (colour) 9 is no colour 0 to 7 and has no pen holder: no pen is "
                                "selected, and the pen in the holder draws on")},
      {plot("O,1,-1,\n"), at(4,
                             "field 1 (fill colour) -1 is no colour 0 to 7 and has no pen holder: filled "
                             "shapes are drawn with the pen in the holder")},
      {plot("F,6,0,0,10,0,8,0,\n"), at(4,
                                       "field 5 (colour) 8 is no colour 0 to 7 and has no pen holder: no pen is "
                                       "selected, and the pen in the holder draws on")},
  });
}

// An empty flag has the same effect as a wrong one: the shape is not drawn. Line type, font and
// style each have their own fallback, so their messages differ. The F record has two bad fields
// and reports them in field order.
TEST(Findings, FieldsOfWhichTheFirstCharacterCounts) {
  expect_findings({
      {plot("C,4,1000,1000,500,2,\n"), at(4, "field 4 (fill flag) \"2\" is neither 0 nor 1: the circle draws nothing")},
      {plot("B,5,0,0,100,100,,\n"), at(4, "field 5 (fill flag) is empty: the box draws nothing")},
      {plot("D,8,3,x,0,0,100,0,100,100,\n"), at(4,
                                                "field 2 (fill flag) \"x\" is neither 0 nor 1: the polygon "
                                                "draws nothing")},
      {plot("A,4,5,0,0,\n"), at(4, "field 1 (line type) \"5\" is none of 0 to 3: no line type is sent")},
      {plot("F,6,9,x,10,0,0,0,\n"),
       at(4, "field 1 (font) \"9\" is none of 0 to 4: the text is sized as font 0") +
           at(4, "field 2 (style) \"x\" is none of 0 to 3: no slant is sent, and the text is sized as upright")},
  });
}

// Spacing may have a fraction, and the part that can be read is kept: "1.5e" gives 1.5, because no
// exponent follows the "e". Direction 2 is reported because the two uses of the field disagree:
// the characters turn by the number itself, but the advance treats it like 1.
TEST(Findings, FontSpacingAndDirection) {
  expect_findings({
      {plot("F,6,0,0,10,abc,0,0,\n"), at(4, "field 4 (spacing) \"abc\" is no number: it is read as 0")},
      {plot("F,6,0,0,10,1.5e,0,0,\n"), at(4, "field 4 (spacing) \"1.5e\" is no number: it is read as 1.5")},
      {plot("F,6,0,0,10,,0,0,\n"), at(4, "field 4 (spacing) is empty: it is read as 0")},
      {plot("F,6,0,0,10,0,0,2,\n"),
       at(4,
          "field 6 (direction) 2 is neither 0 nor 1: the plotter turns the characters by 2 quarter turns, but the "
          "text advances along +y, as for 1")},
  });
}

// The drawn polygon follows the smaller of the stated count and the vertices present, and needs at
// least 2 of them. Vertex k has its x in field 2k + 1, so the lost "5" is field 9, the x of vertex
// 4; that leaves 3 whole vertices against a count of 4, hence the second finding.
TEST(Findings, PolygonVertexCounts) {
  std::string many = "D,52,25,0,";
  // 25 vertices are 50 numbers, which with the 3 fields before them stay within the record's
  // slots. The finding therefore comes from the limit of 21 vertices alone.
  for (int i = 0; i < 25; ++i) many += "1,1,";
  expect_findings({
      {plot("D,8,5,0,0,0,100,0,100,100,\n"),
       at(4, "the vertex count is 5, but the record carries 3 vertices: only 3 are drawn")},
      {plot("D,8,1,0,0,0,\n"), at(4, "the vertex count is 1: a polygon of fewer than 2 vertices draws nothing")},
      {plot("D,8,3,0,0,0,\n"),
       at(4, "the vertex count is 3, but the record carries 1 vertex: the polygon draws nothing")},
      {plot("D,10,3,0,0,0,100,0,100,100,5,5,\n"),
       at(4, "the vertex count is 3, but the record carries 4 vertices: the last one is not drawn")},
      {plot(many + "\n"), at(4,
                             "the vertex count is 25, but a polygon is drawn with at most 21: only the first 21 "
                             "are drawn")},
      {plot("D,8,4,0,0,0,100,0,100,100,5\n"),
       at(4,
          "the last field \"5\" has no comma after it and is lost: field 9 (vertex 4 x) is missing, and with it a "
          "vertex") +
           at(4, "the vertex count is 4, but the record carries 3 vertices: only 3 are drawn")},
      {plot("D,2,\n"), at(4, "the record ends early: fields 1 and 2 are missing: the polygon draws nothing")},
  });
}

// Text is taken from the sixth character up to the last comma, so "a,b" keeps "a" and loses "b".
// Without any comma the whole rest is text, including the line feed if there is one; the last case
// has none, so only its missing E record is reported. The "-1" alone makes a text record, even
// after an L.
TEST(Findings, TextForm) {
  expect_findings({
      {text_plot("S,-1,text\n"),
       at(6,
          "the text has no comma after it: the line feed at the end of the line becomes part of the text and is "
          "sent to the plotter")},
      {text_plot("S,-1,a,b\n"),
       at(6, "the text does not end with a comma: it is cut at its last comma, and \"b\" after it is lost")},
      {text_plot("S,-1xtext,\n"),
       at(6, "the character after \"-1\" is \"x\", not a comma: it is dropped, and the text begins after it")},
      {text_plot("S,2,text,\n"),
       at(6, "the S record is not in the text form \"S,-1,TEXT,\": it has no text and sends nothing")},
      {plot("L,-1,1000,1000,1,1,\n"),
       at(4,
          "the field after the letter begins with \"-1\", which makes the line a text record: the L record reads "
          "none of its fields")},
      // The last line of a file, without a line feed: the text is whole.
      {"I,0,\nF,6,0,0,10,0,0,0,\nM,2,0,0,\nS,-1,text", at(6,
                                                          "the input ends without an E record: the plot does not "
                                                          "end with the pen going home")},
  });
}

// Bytes count from 1 and the first bad pair is the one named, but conversion goes on after it:
// with 0xf0 0x40 bad, the next pair still makes 1 of 2 characters. An odd byte at the end counts
// as a character, so three bytes are 2. The first UTF-8 text is caught by its kana, the second
// because its bytes are not valid Shift-JIS. The S literal is split because "\xac5" would read the
// 5 as part of the escape.
TEST(Findings, TextEncodings) {
  expect_findings({
      {text_plot("K,-1,AB,\n"),
       at(6,
          "the K text is not Shift-JIS double-byte text at byte 1 (0x41 0x42): the plotter gets 0 of its 1 "
          "character")},
      {text_plot("K,-1,\x93\xfa\x96,\n"),
       at(6, "the K text is not Shift-JIS double-byte text at byte 3 (0x96): the plotter gets 1 of its 2 characters")},
      {text_plot("K,-1,\xf0\x40\x93\xfa,\n"),
       at(6,
          "the K text is not Shift-JIS double-byte text at byte 1 (0xf0 0x40): the plotter gets 1 of its 2 "
          "characters")},
      // "ああ" and "日本" in UTF-8; the first is valid Shift-JIS as well.
      {text_plot("K,-1,\xe3\x81\x82\xe3\x81\x82,\n"),
       at(6,
          "the K text looks like UTF-8, not Shift-JIS: the plotter would print other characters; the text must "
          "be in Shift-JIS")},
      {text_plot("K,-1,\xe6\x97\xa5\xe6\x9c\xac,\n"),
       at(6,
          "the K text looks like UTF-8, not Shift-JIS: the plotter would print other characters; the text must "
          "be in Shift-JIS")},
      {text_plot("S,-1,\xe2\x82\xac"
                 "5,\n"),
       at(6, "the S text looks like UTF-8: the plotter prints each of its bytes as a character of its own")},
      // The line feed a missing comma takes in is said once.
      {text_plot("K,-1,\x93\xfa\n"),
       at(6,
          "the text has no comma after it: the line feed at the end of the line becomes part of the text and is "
          "sent to the plotter")},
  });
}

TEST(Findings, RecordOrder) {
  expect_findings({
      {"L,4,1,2,3,4,\nE\n",
       at(3, "the L record comes before any I record: the plotter is not initialised (\"^IN\") before it")},
      {"I,0,\nE\nL,4,1,2,3,4,\nM,2,0,0,\nI,0,\nL,4,1,2,3,4,\nE\n",
       at(5, "the L record comes after the E record of line 4: it is plotted after the pen has gone home")},
      {"I,0,\nL,4,1,2,3,4,\n%,-1,end,\n",
       at(5, "the input ends without an E record: the plot does not end with the pen going home")},
      {plot("M,2,0,0,\nS,-1,x,\nF,6,0,0,10,0,0,0,\nS,-1,x,\n"),
       at(5, "the S record comes before any F record: the text is written in font 0 at 10 points")},
      {plot("N,2,1,1,\nF,6,0,0,10,0,0,0,\nK,-1,\x93\xfa,\n"),
       at(4, "the N record comes before any M record: it starts from the plotter's origin")},
      // Comments, X records and page records after E are no drawing.
      {"I,0,\nE\n%,-1,done,\nX,1,\nE\n", ""},
  });
}

TEST(Findings, WhiteFillsThatSendNothing) {
  const std::string shapes =
      "O,1,7,\nC,4,1000,1000,500,1,\nB,5,0,0,100,100,1,\nD,8,3,1,0,0,100,0,100,100,\nC,4,1000,1000,500,0,\n";
  // The common end of the three messages; each case puts the name of the shape in front. Only -FW
  // silences them, -NF does not.
  const char* nothing =
      " is filled with white (colour 7), which is filled only with -FW: it sends nothing, not even "
      "its outline";
  expect_findings({
      {plot(shapes), at(5, std::string("the circle") + nothing) + at(6, std::string("the box") + nothing) +
                         at(7, std::string("the polygon") + nothing)},
      {plot(shapes), "", {"-FW"}},
      {plot(shapes),
       at(5, std::string("the circle") + nothing) + at(6, std::string("the box") + nothing) +
           at(7, std::string("the polygon") + nothing),
       {"-NF"}},
  });
}

// The expected numbers fit 0.4 plotter steps to a KMF unit and 4 to a unit of -X: 5000 * 0.4 +
// 8000 * 4 = 34000, sent as 34000 - 65536 = -31536, while the start x of 1000 gives 32400 and
// still fits. The polygon names its first wrapped number and only counts the other three. Relative
// moves add up: 30000 units are 12000 steps, so the second N reaches 36000.
TEST(Findings, PlotterCoordinatesThatWrapAt16Bits) {
  expect_findings({
      {plot("L,4,1000,1000,5000,5000,\n"),
       at(4,
          "field 3 (end x) 5000 lands at plotter x 34000 with the offsets and the view origin, outside -32768 to "
          "32767: it is sent as -31536"),
       {"-X8000"}},
      {plot("D,10,4,0,8000,0,9000,0,9000,100,8000,100,\n"),
       at(4,
          "field 3 (vertex 1 x) 8000 lands at plotter x 35200 with the offsets and the view origin, outside "
          "-32768 to 32767: it is sent as -30336, and 3 more numbers of the record wrap too"),
       {"-X8000"}},
      {plot("V,2,0,-30000,\nM,2,0,-30000,\n"),
       at(5,
          "field 2 (y) -30000 lands at plotter y 35800 with the offsets and the view origin, outside -32768 to "
          "32767: it is sent as -29736")},
      {plot("M,2,30000,0,\nN,2,30000,0,\nN,2,30000,0,\n"),
       at(6, "the current point moves to plotter x 36000, outside -32768 to 32767: it is sent as -29536")},
      // Nothing is sent for a shape that draws nothing.
      {plot("C,4,30000,0,100,2,\n"),
       at(4, "field 4 (fill flag) \"2\" is neither 0 nor 1: the circle draws nothing"),
       {"-X8000"}},
  });
}

TEST(Findings, HowTheLinesAreRead) {
  const std::string head = " Kestro KMF file\ntitle\n";
  const std::string long_text(260, 'a');
  // Holds a whole file, not just records, since some cases change the header lines or their line
  // ends.
  struct Raw {
    std::string contents;
    std::string expected;
  };
  const Raw cases[] = {
      {head + "I,0,\n" + std::string("L,4,1,2,3,4,\0xyz\n", 17) + "E\n",
       at(4, "the line holds a NUL byte: the rest of the line after it is not read")},
      {head + "I,0,\n\x1aL,4,1,2,3,4,\nE\n",
       at(3, "the input ends without an E record: the plot does not end with the pen going home") +
           at(4, "a Ctrl-Z byte ends the input here: the rest of the file is not read")},
      {head + "I,0,\nE\n\x1a\r\n", ""},
      {head + "I,0,\nF,6,0,0,10,0,0,0,\nM,2,0,0,\nS,-1," + long_text + ",\nE\n",
       at(6, "the line is longer than 254 characters: the rest is read as a line of its own") +
           at(6,
              "\"a\" is a lower-case letter, so the line is no record and is skipped: record letters are upper "
              "case (\"A\")")},
      {head + "I,0,\nF,6,0,0,10,0,0,0,\nM,2,0,0,\nS,-1," + std::string(248, 'a') + ",\nE\n",
       ""},  // 254 and its line feed
      {" Kestro KMF file\nI,0,\nL,4,1,2,3,4,\nE\n",
       at(2, "the second line is skipped unread, as the title of the file, but it looks like a record: \"I,0,\"") +
           at(3, "the L record comes before any I record: the plotter is not initialised (\"^IN\") before it")},
      // DOS line ends read alike.
      {" Kestro KMF file\r\ntitle\r\nI,0,\r\nL,4,1,2,3,4,\r\nE\r\n", ""},
  };
  // Uses check_contents, which is given the file as it stands, and checks only the findings and
  // the exit status.
  for (const Raw& c : cases) {
    const test::CheckOutput r = test::check_contents(c.contents);
    EXPECT_EQ(r.findings, c.expected) << c.contents;
    EXPECT_EQ(r.status, c.expected.empty() ? 0 : 1) << c.contents;
  }
}

}  // namespace
}  // namespace kmf2pl::check
