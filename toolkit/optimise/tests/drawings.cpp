#include "drawings.h"

#include <gtest/gtest.h>

#include "base/splitmix64.h"
#include "pen_plotter.h"

namespace dxygl::optimise::testing {
namespace {

// splitmix64: small, and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    return dxygl::splitmix64(state_);
  }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(int percent) { return range(0, 99) < percent; }

 private:
  uint64_t state_;
};

class DrawingWriter {
 public:
  DrawingWriter(uint64_t seed, const DrawingShape& shape) : r_(seed), shape_(shape) {}

  std::string write() {
    for (int plot = 0; plot < shape_.plots; ++plot) {
      line("^IN");
      if (r_.chance(50)) line("B40");
      if (plot == 0 && shape_.found_start) found_start();
      for (int i = 0; i < shape_.items; ++i) item();
      if (r_.chance(50)) line(r_.chance(50) ? "H" : "M0,0");
    }
    return out_;
  }

 private:
  void line(const std::string& text) { out_ += text + "\r\n"; }
  int coordinate() { return r_.range(0, shape_.span); }
  std::string point() { return std::to_string(coordinate()) + "," + std::to_string(coordinate()); }
  std::string near(int x, int y) {
    return std::to_string(x + r_.range(-30, 30)) + "," + std::to_string(y + r_.range(-30, 30));
  }

  void item() {
    const int pick = r_.range(0, 99);
    if (pick < 8) {
      line("J" + std::to_string(r_.range(1, shape_.pens)));
    } else if (pick < 12) {
      line("L" + std::to_string(r_.chance(60) ? 0 : r_.range(-6, 6)));
    } else if (pick < 14) {
      line("B" + std::to_string(r_.range(20, 60)));
    } else if (pick < 45) {
      stroke();
    } else if (pick < 52) {
      // A dot, sometimes two at once.
      const std::string p = point();
      line("M" + p);
      line("D" + p);
      if (r_.chance(30)) line("D" + p);
      bound_ = false;
    } else if (pick < 58) {
      if (!strokes_.empty()) {
        out_ += strokes_[r_.range(0, static_cast<int>(strokes_.size()) - 1)];
        bound_ = false;
      }
    } else if (pick < 68) {
      circle();
    } else if (pick < 88) {
      text();
    } else if (pick < 95 && bound_ && !shape_.awkward) {
      // Without awkward lines, nothing goes on from where the pen is that
      // would have to stay bound to what came before.
      stroke();
    } else if (pick < 92) {
      // A path that goes on from where the last one ended, or from an
      // earlier end.
      line("D" + point());
    } else if (pick < 95) {
      line("R" + std::to_string(r_.range(-50, 50)) + "," + std::to_string(r_.range(-50, 50)));
      line("D" + point());
    } else if (shape_.awkward) {
      awkward();
    } else {
      line("");
    }
  }

  void found_start() {
    if (r_.chance(75)) line("J" + std::to_string(r_.range(1, shape_.pens)));
    const int lines = r_.range(1, 3);
    for (int l = 0; l < lines; ++l) line("D" + point() + (r_.chance(50) ? "," + point() : ""));
    bound_ = false;
  }

  void stroke() {
    bound_ = false;
    std::string s = "M" + point() + "\r\n";
    const int lines = r_.range(1, 3);
    for (int l = 0; l < lines; ++l) {
      s += "D";
      const int points = r_.range(1, 6);
      for (int p = 0; p < points; ++p) s += (p > 0 ? "," : "") + point();
      s += "\r\n";
    }
    strokes_.push_back(s);
    out_ += s;
  }

  void circle() {
    const std::string centre = point();
    const std::string radius = std::to_string(r_.range(1, 300));
    if (r_.chance(60)) {
      line("C" + centre + "," + radius + ",0,360" + (r_.chance(30) ? ",10" : ""));
      bound_ = false;
    } else {
      bound_ = true;
      // An arc that ends between steps.
      line("C" + centre + "," + radius + "," + std::to_string(r_.range(-90, 90)) + "," +
           std::to_string(r_.range(100, 300)));
    }
    if (r_.chance(30)) {
      line("D" + point());
      bound_ = false;
    }
  }

  void text() {
    bound_ = true;
    if (r_.chance(30)) line("S" + std::to_string(r_.range(1, 5)) + "." + std::to_string(r_.range(10, 99)));
    if (r_.chance(15)) line("Q" + std::to_string(r_.range(0, 3)));
    if (r_.chance(15)) line(r_.chance(50) ? "^SL0" : "^SL0.5");
    const int x = coordinate();
    const int y = coordinate();
    line("M" + std::to_string(x) + "," + std::to_string(y));
    const int characters = r_.range(1, 4);
    for (int c = 0; c < characters; ++c) {
      if (r_.chance(30)) line("M" + near(x, y));
      std::string p = "P";
      p += static_cast<char>(r_.range(0x21, 0x7E));
      if (r_.chance(20)) p += "\x1bK%Z%s\x1bH";
      line(p);
      // Bold text: the character again a little to the right, from where
      // the last one left the pen.
      if (r_.chance(20)) {
        line("R10,0");
        line(p);
      }
    }
  }

  void awkward() {
    switch (r_.range(0, 5)) {
      case 0: line("XYZ" + std::to_string(r_.range(0, 9))); break;
      case 1: line("H"); break;
      case 2:
        // A print, a pen change, then a draw from where the print ended.
        line("M" + point());
        line("PA");
        line("J" + std::to_string(r_.range(1, shape_.pens)));
        line("D" + point());
        break;
      case 3:
        // A dashed path that changes its line type on the way.
        line("L-2");
        line("M" + point());
        line("D" + point());
        line("L3");
        line("D" + point());
        break;
      case 4:
        line("C" + point() + ",100,10,200");
        line("S2.5");
        line("P1");
        break;
      default: line(""); break;
    }
  }

  Random r_;
  DrawingShape shape_;
  std::string out_;
  std::vector<std::string> strokes_;
  // What goes on from where the pen is would be bound to what came before:
  // the pen lies between steps (a print, an arc).
  bool bound_ = false;
};

}  // namespace

std::string random_drawing(uint64_t seed, const DrawingShape& shape) { return DrawingWriter(seed, shape).write(); }

std::string optimised(std::string_view stream, const OptimiseOptions& options, Savings* savings) {
  std::string out;
  std::string error;
  EXPECT_TRUE(optimise_stream(stream, options, out, savings, &error)) << error;
  return out;
}

OptimiseOptions mode(OptimiseMode m) {
  OptimiseOptions options;
  options.mode = m;
  return options;
}

std::string pen_lines(std::string_view stream) {
  std::string out;
  for_each_line(stream, [&](std::string_view line, bool) {
    if (line == "^IN" && !out.empty()) out += " |";
    if (!line.empty() && line[0] == 'J') out += (out.empty() ? "" : " ") + std::string(line);
  });
  return out;
}

std::string lines(std::initializer_list<std::string_view> list) {
  std::string out;
  for (std::string_view l : list) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace dxygl::optimise::testing
