// What the user chose on the command line; fixed before the first record.
#pragma once

#include <array>
#include <cstdint>

namespace kmf2pl {

inline constexpr int COLOUR_COUNT = 8;
inline constexpr int32_t WHITE = 7;

struct Settings {
  // Pen holder for each colour 0 to 7; colour c defaults to holder c + 1.
  std::array<int16_t, COLOUR_COUNT> pen_table{1, 2, 3, 4, 5, 6, 7, 8};
  // Spacing of fill strokes in plotter steps, as the pen width gives it.
  // Kept as computed, 0 and negative included; the fills raise it to 1.
  int16_t hatch_pitch = 10;
  bool fill_enabled = true;
  bool fill_white = false;
  // Offsets of the drawing in 0.01 mm.
  int32_t x_offset = 0;
  int32_t y_offset = 29500;
};

}  // namespace kmf2pl
