// optimise_bench: what the optimiser saves, and how fast it is.
//
//   optimise_bench [--cache=DIR] [--mixed-mb=N] [--slice-mb=N] [--no-full] [--work=N]
//   optimise_bench --time=FILE [--mode=runs|pens] [--greedy] [--work=N] [--threads=N] [--write=FILE]
//
// For the demo sheet, a generated chart whose strokes come in random order,
// a slice of the mixed profile and the full mixed profile (100 MB of KMF by
// default), it reports the plain stream and four orders of it: the greedy
// nearest-neighbour order and the optimised one, each within runs of one pen
// and with each pen's items together.  The figures come from the plotter
// simulator (the toolkit's plotter model, its time estimate); every order is checked to
// draw what the plain stream draws, except on the full profile, which is
// only timed.
//
// With --time, it optimises one stream once and says how long it took (wall
// clock and CPU) and the most memory the process held, for runs under
// taskset or a profiler.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/splitmix64.h"
#include "marks.h"
#include "optimiser.h"
#include "plot_figures.h"

namespace {

namespace fs = std::filesystem;

// The shift is done in 64 bits because 12 << 30, which is 12,884,901,888, does not fit in an int.
// The tables and --time both optimise under this budget.
constexpr uint64_t LARGE_BUDGET = uint64_t{12} << 30;
// The pen kmf2pl's default pen table leaves in the carriage (what dxyview
// takes it to hold).
constexpr int FIRST_HOLDER = 8;

// A non-empty time_file selects the --time run, which uses neither cache, mixed_mb, slice_mb nor
// full. The table run in turn ignores mode, improve and write_file, since it goes through
// VARIANTS; work and threads reach both through timed_optimise().
struct Settings {
  std::string cache = BENCH_CACHE;
  double mixed_mb = 100;
  double slice_mb = 10;
  bool full = true;
  uint32_t work = dxygl::optimise::TourOptions{}.work_per_item;
  std::string time_file;  // --time: only this stream, in one mode
  dxygl::optimise::OptimiseMode mode = dxygl::optimise::OptimiseMode::runs;
  bool improve = true;
  std::string write_file;  // --write: where --time puts the optimised stream
  unsigned threads = 0;    // --threads: OptimiseOptions::threads
};

// Only a file that cannot be opened gives false. An empty one gives true and an empty string:
// inserting no characters sets the failbit of s, which is not tested.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::cerr << "optimise_bench: failed: " << command << '\n';
  return false;
}

// Single quotes keep spaces and shell characters in a path literal. The path must hold no single
// quote itself, as that would end the quoting.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The stream kmf2pl writes for a KMF file, made once into the cache.
bool converted(const std::string& kmf, const std::string& plt) {
  // An existing file is taken as it stands, without a look at the KMF file or the converter: after
  // a change to either, delete it to have the stream made again.
  if (fs::exists(plt)) return true;
  return run(quoted(KMF2PL_BINARY) + " " + quoted(kmf) + " " + quoted(plt) + " 2>/dev/null");
}

// The size becomes part of the cached names, so 10 gives mixed-10.kmf and 2.5 gives mixed-2.5.kmf;
// sizes that agree to six significant digits share their files. plt is set even when the result is
// false.
bool mixed_profile(const Settings& s, double mb, std::string& plt) {
  char name[64];
  std::snprintf(name, sizeof name, "mixed-%g", mb);
  const std::string kmf = s.cache + "/" + name + ".kmf";
  plt = s.cache + "/" + name + ".plt";
  if (!fs::exists(kmf) && !run(quoted(KMF_GEN_BINARY) + " mixed " + std::to_string(mb) + " " + quoted(kmf) + " >/dev/null")) {
    return false;
  }
  return converted(kmf, plt);
}

// --- A chart whose strokes come in random order ---------------------------

class ChartWriter {
 public:
  // Every part appends to elements_, so shuffled() must come last. bars(), series() and shuffled()
  // draw from the same random state: another order of calls, or one more draw, changes the chart
  // and its figures. Nothing empties elements_, so a writer serves for one call.
  std::string write() {
    frame_and_axes();
    grid();
    bars();
    series();
    labels();
    return shuffled();
  }

 private:
  // The unit that the shuffle moves. Its lines must give their own starting position, because any
  // element may come before them; the pen is kept apart so that J lines can be written once the
  // order is settled.
  struct Element {
    int pen;
    std::string lines;
  };

  uint64_t next() {
    return dxygl::splitmix64(state_);
  }
  // Both ends are included: range(-180, 180) adds a remainder of 0 to 360 to -180. hi must not be
  // below lo.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

  static std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void stroke(int pen, std::initializer_list<std::pair<int, int>> points) {
    std::string lines;
    bool first = true;
    for (auto [x, y] : points) {
      lines += (first ? "M" : "D") + at(x, y) + "\r\n";
      first = false;
    }
    elements_.push_back({pen, lines});
  }

  static constexpr int LEFT = 1200, BOTTOM = 1200, RIGHT = 14200, TOP = 10200;

  void frame_and_axes() {
    stroke(1, {{LEFT, BOTTOM}, {RIGHT, BOTTOM}, {RIGHT, TOP}, {LEFT, TOP}, {LEFT, BOTTOM}});
    // The axis starts at 1200, so the remainder is 200 at 1200, 2200 and so on: every fourth tick
    // is 120 long and the others 60. The same holds for y.
    for (int x = LEFT; x <= RIGHT; x += 250) stroke(1, {{x, BOTTOM}, {x, BOTTOM - (x % 1000 == 200 ? 120 : 60)}});
    for (int y = BOTTOM; y <= TOP; y += 250) stroke(1, {{LEFT, y}, {LEFT - (y % 1000 == 200 ? 120 : 60), y}});
  }

  void grid() {
    for (int x = LEFT + 500; x < RIGHT; x += 500) stroke(2, {{x, BOTTOM}, {x, TOP}});
    for (int y = BOTTOM + 500; y < TOP; y += 500) stroke(2, {{LEFT, y}, {RIGHT, y}});
  }

  void bars() {
    for (int b = 0; b < 24; ++b) {
      // Bars are 360 wide and 540 apart. Hatch lines at 40, 80 and so on to 320 from the left side
      // make eight strokes a bar, and x < x1 keeps them off the right side, which the outline
      // draws. The top lies between 2000 and 9200, below TOP.
      const int x0 = LEFT + 250 + b * 540;
      const int x1 = x0 + 360;
      const int top = BOTTOM + range(800, 8000);
      stroke(3, {{x0, BOTTOM}, {x0, top}, {x1, top}, {x1, BOTTOM}});
      // Hatching, a stroke each.
      for (int x = x0 + 40; x < x1; x += 40) stroke(3, {{x, BOTTOM}, {x, top}});
    }
  }

  void series() {
    for (int s = 0; s < 3; ++s) {
      const int pen = 4 + s;
      std::vector<std::pair<int, int>> points;
      int y = BOTTOM + 2000 + 2500 * s;
      for (int x = LEFT; x <= RIGHT; x += 54) {
        // A random walk of at most 180 a step; the clamped value is carried on, so a series that
        // reaches the frame continues from its edge.
        y = std::clamp(y + range(-180, 180), BOTTOM, TOP);
        points.emplace_back(x, y);
      }
      // The polyline in pieces of six segments, each piece a stroke.
      for (size_t i = 0; i + 1 < points.size(); i += 6) {
        // Each piece after the first starts where the one before ended, so the pieces join up. The
        // 241 points, 54 apart from x = 1200 to 14160, give 40 pieces, with i running from 0 to
        // 234; min() would shorten a last piece that had fewer points.
        std::string lines = "M" + at(points[i].first, points[i].second) + "\r\nD";
        for (size_t j = i + 1; j <= std::min(i + 6, points.size() - 1); ++j) {
          lines += (j > i + 1 ? "," : "") + at(points[j].first, points[j].second);
        }
        elements_.push_back({pen, lines + "\r\n"});
      }
      // Every fourth point gets a mark, in a form that depends on the series: one C line, a move
      // and a draw to the same point, or two crossing strokes. The strokes of a cross are separate
      // elements, so the shuffle can part them.
      for (size_t i = 0; i < points.size(); i += 4) {
        const auto [px, py] = points[i];
        if (s == 0) elements_.push_back({pen, "C" + at(px, py) + ",30,0,360\r\n"});
        if (s == 1) elements_.push_back({pen, "M" + at(px, py) + "\r\nD" + at(px, py) + "\r\n"});
        if (s == 2) {
          stroke(pen, {{px - 30, py - 30}, {px + 30, py + 30}});
          stroke(pen, {{px - 30, py + 30}, {px + 30, py - 30}});
        }
      }
    }
  }

  // Text as the converter writes it: a move and a print per character.
  void text(int x, int y, const std::string& s) {
    for (char c : s) {
      // With its own move, a character can land anywhere in the stream and still be printed in its
      // place in the word.
      elements_.push_back({1, "M" + at(x, y) + "\r\nP" + std::string(1, c) + "\r\n"});
      x += 80;
    }
  }

  void labels() {
    for (int x = LEFT; x <= RIGHT; x += 1000) text(x - 80, BOTTOM - 300, std::to_string((x - LEFT) / 10));
    for (int y = BOTTOM; y <= TOP; y += 1000) text(LEFT - 500, y - 40, std::to_string((y - BOTTOM) / 10));
    text(LEFT + 3000, TOP + 300, "Monthly readings, three stations, 2019");
  }

  // In random order, cut into six stretches; each stretch drawn pen by pen.
  std::string shuffled() {
    // A Fisher-Yates shuffle: each place i, from the last down to 1, is swapped with one from 0 to
    // i. elements_ must not be empty, or size() - 1 would wrap round.
    for (size_t i = elements_.size() - 1; i > 0; --i) std::swap(elements_[i], elements_[next() % (i + 1)]);
    constexpr size_t STRETCHES = 6;
    // Rounded up so that there are at most six stretches: 100 elements would make five of 17 and
    // one of 15. The sort compares pens alone and is stable, so the strokes of one pen keep their
    // random order within a stretch.
    const size_t per = (elements_.size() + STRETCHES - 1) / STRETCHES;
    for (size_t lo = 0; lo < elements_.size(); lo += per) {
      const auto end = elements_.begin() + static_cast<std::ptrdiff_t>(std::min(lo + per, elements_.size()));
      std::stable_sort(elements_.begin() + static_cast<std::ptrdiff_t>(lo), end,
                       [](const Element& a, const Element& b) { return a.pen < b.pen; });
    }
    std::string out = "^IN\r\nB40\r\nS2.00\r\nQ0\r\n^SL0\r\n";
    // No element has pen -1, so the first one writes a J line. A stretch that starts with the pen
    // in use writes none.
    int pen = -1;
    for (const Element& e : elements_) {
      if (e.pen != pen) out += "J" + std::to_string(e.pen) + "\r\n";
      pen = e.pen;
      out += e.lines;
    }
    return out + "M0,0\r\n";
  }

  uint64_t state_ = 20240601;
  std::vector<Element> elements_;
};

// --- Figures ---------------------------------------------------------------

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string clock_time(double seconds) {
  // Rounded to whole seconds before it is split up: 3725.4 becomes 3725 and prints as 1:02:05. The
  // time must not be negative.
  const auto total = static_cast<long long>(seconds + 0.5);
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

void header() {
  std::cout << "\n| order | pen-up travel (mm) | pen changes | pen lowerings | bytes | estimated time | "
               "optimiser (s) | drawing |\n|---|---:|---:|---:|---:|---:|---:|---|\n";
}

void row(const std::string& name, const bench::PlotFigures& f, size_t bytes, double seconds,
         const std::string& check) {
  std::cout << "| " << name << " | " << fixed(f.up_mm, 0) << " | " << f.pen_changes << " | " << f.lowerings
            << " | " << bytes << " | " << clock_time(f.seconds) << " | "
            << (seconds < 0 ? std::string("") : fixed(seconds, 2)) << " | " << check << " |\n";
}

struct Variant {
  const char* name;
  dxygl::optimise::OptimiseMode mode;
  bool improve;
};

constexpr Variant VARIANTS[] = {
    {"greedy, runs of one pen", dxygl::optimise::OptimiseMode::runs, false},
    {"optimised, runs of one pen", dxygl::optimise::OptimiseMode::runs, true},
    {"greedy, pens together", dxygl::optimise::OptimiseMode::pens, false},
    {"optimised, pens together", dxygl::optimise::OptimiseMode::pens, true},
};

// One optimisation, timed by the wall clock and the process's CPU time.
struct Timed {
  bool ok = false;
  std::string out;
  std::string error;
  dxygl::optimise::Savings savings;
  double seconds = 0;
  double cpu = 0;
  double read_seconds = 0;  // of seconds: until the stream was read (feed)
};

// Setting up the optimiser is part of the measured time; reading the file and comparing the
// drawings are not. The sink fills t.out, so t must outlive it.
Timed timed_optimise(std::string_view plain, const Settings& s, dxygl::optimise::OptimiseMode mode, bool improve) {
  dxygl::optimise::OptimiseOptions options;
  options.mode = mode;
  options.tour.improve = improve;
  options.tour.work_per_item = s.work;
  options.memory_budget = LARGE_BUDGET;
  options.threads = s.threads;
  Timed t;
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  dxygl::optimise::StringSink sink(t.out);
  dxygl::optimise::StreamOptimiser optimiser(options, sink);
  t.ok = optimiser.feed(plain);
  t.read_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // finish() runs only if feed() succeeded. The error is fetched either way, so that the caller
  // can print it.
  t.ok = t.ok && optimiser.finish();
  t.savings = optimiser.savings();
  t.error = optimiser.error();
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // std::clock() adds up the CPU time of all the process's threads, so cpu can exceed seconds when
  // several work at once.
  t.cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  return t;
}

// full: only timed, with the optimiser's own figures (pen-up travel between
// marks, characters' own motion left out).
void report(const std::string& title, const std::string& plain, const Settings& s, bool full) {
  std::cout << "\n### " << title << " (" << plain.size() << " bytes of DXY-GL)\n";
  if (full) {
    std::cout << "\n| order | pen-up travel between marks (mm) | pen changes | bytes | optimiser (s) | CPU (s) |\n"
                 "|---|---:|---:|---:|---:|---:|\n";
  } else {
    header();
    row("plain", bench::plot_figures(plain, FIRST_HOLDER), plain.size(), -1, "");
  }
  for (const Variant& v : VARIANTS) {
    const Timed t = timed_optimise(plain, s, v.mode, v.improve);
    const dxygl::optimise::Savings& savings = t.savings;
    const std::string& out = t.out;
    const double seconds = t.seconds;
    const double cpu = t.cpu;
    // A failed variant gets a short row and the rest still run. Neither this nor a drawing that
    // differs changes the program's exit status.
    if (!t.ok) {
      std::cout << "| " << v.name << " | failed: " << t.error << " |\n";
      continue;
    }
    if (full) {
      // In full mode the plain stream's figures come from the optimiser's own count, which exists
      // only after a variant has run. The address test prints them once, with the first entry of
      // VARIANTS; if that one fails, the row is left out.
      if (&v == VARIANTS) {
        std::cout << "| plain | " << fixed(savings.before.up_steps * dxygl::optimise::MM_PER_STEP, 0) << " | "
                  << savings.before.pen_changes << " | " << savings.before.bytes << " | | |\n";
      }
      std::cout << "| " << v.name << " | " << fixed(savings.after.up_steps * dxygl::optimise::MM_PER_STEP, 0) << " | "
                << savings.after.pen_changes << " | " << savings.after.bytes << " | " << fixed(seconds, 1) << " | "
                << fixed(cpu, 1) << " |\n";
      continue;
    }
    // The check and the figures both work on the stream as written, not on the optimiser's
    // savings, so an order that saved travel by dropping a mark would show up here. Details go to
    // stderr and leave the table whole.
    const dxygl::optimise::DrawingComparison c = dxygl::optimise::compare_drawings(plain, out);
    const std::string verdict = c.same ? "the same (" + std::to_string(c.marks) + " marks)" : "DIFFERS";
    if (!c.same) std::cerr << title << ", " << v.name << ":\n" << c.report;
    row(v.name, bench::plot_figures(out, FIRST_HOLDER), out.size(), seconds, verdict);
  }
}

bool parse_arguments(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Cuts off the option's name: --work=50 loses seven characters and leaves 50. Numbers are
    // copied to a std::string because atof() and atol() need a terminated string; both give 0 for
    // text that does not start with a number.
    auto value = [&](std::string_view name) { return a.substr(name.size()); };
    if (a.starts_with("--cache=")) {
      s.cache = std::string(value("--cache="));
    } else if (a.starts_with("--mixed-mb=")) {
      s.mixed_mb = std::atof(std::string(value("--mixed-mb=")).c_str());
    } else if (a.starts_with("--slice-mb=")) {
      s.slice_mb = std::atof(std::string(value("--slice-mb=")).c_str());
    } else if (a.starts_with("--work=")) {
      s.work = static_cast<uint32_t>(std::atol(std::string(value("--work=")).c_str()));
    } else if (a == "--no-full") {
      s.full = false;
    } else if (a.starts_with("--time=")) {
      s.time_file = std::string(value("--time="));
    } else if (a == "--mode=runs" || a == "--mode=pens") {
      s.mode = a == "--mode=runs" ? dxygl::optimise::OptimiseMode::runs : dxygl::optimise::OptimiseMode::pens;
    } else if (a.starts_with("--threads=")) {
      s.threads = static_cast<unsigned>(std::atol(std::string(value("--threads=")).c_str()));
    } else if (a.starts_with("--write=")) {
      s.write_file = std::string(value("--write="));
    } else if (a == "--greedy") {
      s.improve = false;
    } else {
      // Reached by every argument not matched above, a --mode other than runs or pens included;
      // main() then returns 2.
      std::cerr << "usage: optimise_bench [--cache=DIR] [--mixed-mb=N] [--slice-mb=N] [--work=N] [--no-full]\n"
                   "       optimise_bench --time=FILE [--mode=runs|pens] [--greedy] [--work=N] [--threads=N]\n"
                   "           [--write=FILE]\n";
      return false;
    }
  }
  return true;
}

// --time: one optimisation of one stream, timed.
int time_one(const Settings& s) {
  std::string plain;
  if (!read_file(s.time_file, plain)) {
    std::cerr << "optimise_bench: cannot read " << s.time_file << '\n';
    return 1;
  }
  const Timed t = timed_optimise(plain, s, s.mode, s.improve);
  if (!t.ok) {
    std::cerr << "optimise_bench: " << t.error << '\n';
    return 1;
  }
  // Read after the optimisation, so the peak covers the input and output strings held here as well
  // as the optimiser's own memory. Linux gives ru_maxrss in KiB, hence the division by 1024.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const bool pens = s.mode == dxygl::optimise::OptimiseMode::pens;
  std::cout << (pens ? "pens" : "runs") << (s.improve ? "" : ", greedy") << ": "
            << fixed(t.seconds, 2) << " s (read in " << fixed(t.read_seconds, 2) << " s), CPU " << fixed(t.cpu, 2)
            << " s, peak RSS "
            << fixed(static_cast<double>(usage.ru_maxrss) / 1024, 0) << " MiB (the stream read "
            << fixed(static_cast<double>(plain.size()) / (1 << 20), 0) << " MiB, written "
            << fixed(static_cast<double>(t.out.size()) / (1 << 20), 0) << " MiB)\n"
            << dxygl::optimise::describe_savings(t.savings) << '\n';
  if (!s.write_file.empty() && !(std::ofstream(s.write_file, std::ios::binary) << t.out)) {
    std::cerr << "optimise_bench: cannot write " << s.write_file << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse_arguments(argc, argv, s)) return 2;
  // Leaves before the cache directory is made: --time needs neither the cache nor the converter.
  if (!s.time_file.empty()) return time_one(s);
  fs::create_directories(s.cache);
  std::cout << "Optimiser figures; improvement work " << s.work << " per item.\n";

  std::string stream;
  const std::string demo = s.cache + "/demo.plt";
  if (!converted(DEMO_KMF, demo) || !read_file(demo, stream)) return 1;
  report("The demo sheet", stream, s, false);

  report("A chart, its strokes in random order", ChartWriter().write(), s, false);

  std::string plt;
  if (!mixed_profile(s, s.slice_mb, plt) || !read_file(plt, stream)) return 1;
  report("The mixed profile, " + fixed(s.slice_mb, 0) + " MB of KMF", stream, s, false);

  if (s.full) {
    if (!mixed_profile(s, s.mixed_mb, plt) || !read_file(plt, stream)) return 1;
    report("The mixed profile, " + fixed(s.mixed_mb, 0) + " MB of KMF", stream, s, true);
  }
  return 0;
}
