// The table-driven check that circles, boxes and polygons share: a filled
// shape under every combination of colour, fill switches and pen holder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_support.h"

namespace kmf2pl::test {

enum class FillDrawing { nothing, outline, fill };

// One row of a shape's table: white or not, -NF or not (fill_enabled),
// -FW or not, whether the fill colour's pen is selected, and the drawing.
struct FillRow {
  bool white, fill_enabled, fill_white, pen_line;
  FillDrawing drawing;
};

// Plots shape_record (its fill flag set) after an A record that puts colour
// 5's pen in the holder, or the fill colour's own, and an O record with the
// fill colour (3, or 7 for white), and checks the exact stream.  With
// show_pen_after, a closing A record for colour 5 shows which pen the shape
// left in the holder.
inline void check_fill_combinations(const FillRow (&rows)[8], std::string_view shape_record,
                                    std::string_view outline, std::string_view fill, bool show_pen_after) {
  for (const FillRow& row : rows) {
    for (bool in_holder : {false, true}) {
      const int colour = row.white ? 7 : 3;
      const int pen = in_holder ? colour : 5;
      std::string records = cat("I,0,\nA,4,,,", pen, ",\nO,1,", colour, ",\n", shape_record);
      if (show_pen_after) records += "A,4,,,5,\n";
      std::string expected = "^IN\r\nB40\r\n";
      if (pen != 7) expected += cat("J", pen + 1, "\r\n");
      if (row.pen_line && !in_holder) expected += cat("J", colour + 1, "\r\n");
      expected += row.drawing == FillDrawing::fill ? fill : row.drawing == FillDrawing::outline ? outline : "";
      if (show_pen_after && (row.pen_line ? colour : pen) != 5) expected += "J6\r\n";
      std::string got;
      if (row.fill_enabled) {
        got = row.fill_white ? plot(records, {"-FW"}) : plot(records);
      } else {
        got = row.fill_white ? plot(records, {"-NF", "-FW"}) : plot(records, {"-NF"});
      }
      EXPECT_EQ(got, expected) << "colour " << colour << " fill_enabled " << row.fill_enabled
                               << " fill_white " << row.fill_white << " in holder " << in_holder;
    }
  }
}

}  // namespace kmf2pl::test
