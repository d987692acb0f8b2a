// Everything a DXY-GL plotter keeps that the stream can set.
#pragma once

#include "base/geometry.h"

namespace dxygl {

// Until the stream sets them; "^IN" restores them.
inline constexpr int DEFAULT_LINE_SCALE = 40;
inline constexpr double DEFAULT_CHAR_SIZE_MM = 3.0;

// The pen and the line it draws.
struct InkStyle {
  int holder = 0;      // 0: no pen in the carriage
  int line_type = 0;   // 0 solid; 1 to 6, either sign, the dashed types
  int line_scale = 0;  // length of one dash pattern, from "B"
  auto operator<=>(const InkStyle&) const = default;
};

struct PlotterState {
  int holder = 0;  // "J"
  int line_type = 0;                          // "L"
  int line_scale = DEFAULT_LINE_SCALE;        // "B"
  double char_size_mm = DEFAULT_CHAR_SIZE_MM;  // "S"
  int direction = 0;  // "Q": quarter turns counterclockwise, 0 to 3
  double slant = 0;   // "^SL": tangent of the characters' slant
  Point pen;          // in plotter steps
  bool pen_down = false;
  bool operator==(const PlotterState&) const = default;

  InkStyle style() const { return {holder, line_type, line_scale}; }
  // The same with the pen raised where it stands: what a stream that sets
  // the state afresh (ending with a move) comes to.
  PlotterState raised() const {
    PlotterState state = *this;
    state.pen_down = false;
    return state;
  }
};

// The state before the first command: the modes as "^IN" sets them, the
// pen raised at the origin, first_holder in the carriage.
inline PlotterState initial_state(int first_holder) {
  PlotterState state;
  state.holder = first_holder;
  return state;
}

}  // namespace dxygl
