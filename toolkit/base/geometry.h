// Points and boxes in plotter steps, y pointing up.
#pragma once

namespace dxygl {

struct Point {
  double x = 0;
  double y = 0;
  auto operator<=>(const Point&) const = default;
};

struct Bounds {
  bool empty = true;
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;

  void add(Point p) {
    if (empty) {
      min_x = max_x = p.x;
      min_y = max_y = p.y;
      empty = false;
      return;
    }
    if (p.x < min_x) min_x = p.x;
    if (p.x > max_x) max_x = p.x;
    if (p.y < min_y) min_y = p.y;
    if (p.y > max_y) max_y = p.y;
  }
};

}  // namespace dxygl
