// Resuming a plot: the stream after the resume point is the full run's, byte
// for byte, and the preamble before it leaves the plotter model where the
// full run's first lines left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_reader.h"
#include "program/run.h"
#include "conversion/conversion.h"
#include "model/plotter.h"
#include "reader/command.h"
#include "stream_support.h"
#include "test_support.h"

namespace kmf2pl {
namespace {

// What the plotter keeps between command lines, as the model has it.
struct ModelState {
  double x = 0;
  double y = 0;
  bool pen_down = false;
  int holder = 0;
  int line_type = 0;
  int line_scale = 0;
  double char_size_mm = 0;
  int direction = 0;
  double slant = 0;
  bool operator==(const ModelState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ModelState& s) {
  return out << "pen (" << s.x << ", " << s.y << ") " << (s.pen_down ? "down" : "up") << ", holder " << s.holder
             << ", line type " << s.line_type << ", scale " << s.line_scale << ", size " << s.char_size_mm
             << " mm, direction " << s.direction << ", slant " << s.slant;
}

// The plotter model, fed whole command lines.  Lines the model takes for
// faults (sizes beyond its range, say) are skipped, as its lenient reading
// skips them: on both sides of a comparison alike.
class Model {
 public:
  explicit Model(int first_holder) : plotter_(sink_, first_holder) {}

  void run(std::string_view lines) {
    test::for_each_stream_line(lines, [this](std::string_view line) {
      std::string error;
      if (dxygl::parse_command(line, command_, error)) plotter_.execute(command_, 0);
    });
  }

  ModelState state() const {
    const dxygl::PlotterState& s = plotter_.state();
    return {s.pen.x,     s.pen.y,        s.pen_down, s.holder, s.line_type, s.line_scale,
            s.char_size_mm, s.direction, s.slant};
  }

 private:
  dxygl::Sink sink_;  // nothing is drawn
  dxygl::Plotter plotter_;
  dxygl::Command command_;
};

// The converter takes white's pen to be in the holder before the first pen
// command, and so does the model.
constexpr int FIRST_HOLDER = 8;

struct Resumed {
  std::string stream;
  int64_t lines_sent = 0;
  bool still_holding_back = false;
};

// Converts records in memory as --resume=n does.
Resumed resume(std::string_view records, int64_t n) {
  auto cx = std::make_unique<Conversion>();
  Resumed r;
  cx->out.open_capture(r.stream);
  cx->out.hold_back(n, cx->settings.pen_table[WHITE]);
  auto in = std::make_unique<LineReader>(records);
  int32_t line_number = 2;
  std::FILE* err = std::fopen("/dev/null", "w");
  convert_lines(*cx, *in, err, line_number);
  std::fclose(err);
  r.still_holding_back = cx->out.holding_back();
  r.lines_sent = cx->out.lines_sent();
  cx->out.close_output();
  return r;
}

// Checks the resumed stream at every n given against the full stream.
void check_resumes(std::string_view records, const std::string& full, const std::set<int64_t>& points,
                   const std::string& name) {
  const std::vector<size_t> starts = test::line_starts(full);
  const auto total = static_cast<int64_t>(starts.size()) - 1;
  Model full_model(FIRST_HOLDER);
  int64_t modelled = 0;
  for (const int64_t n : points) {
    if (n > total) break;
    SCOPED_TRACE(name + ", resumed after line " + std::to_string(n) + " of " + std::to_string(total));
    full_model.run(std::string_view(full).substr(starts[modelled], starts[n] - starts[modelled]));
    modelled = n;
    const Resumed r = resume(records, n);
    const std::string_view rest = std::string_view(full).substr(starts[n]);
    if (n == total) {
      // Nothing follows: nothing is sent, not even a preamble.
      EXPECT_EQ(r.stream, "");
      EXPECT_TRUE(r.still_holding_back);
      continue;
    }
    EXPECT_FALSE(r.still_holding_back);
    EXPECT_EQ(r.lines_sent, total);
    ASSERT_GE(r.stream.size(), rest.size());
    const std::string_view preamble = std::string_view(r.stream).substr(0, r.stream.size() - rest.size());
    ASSERT_TRUE(std::string_view(r.stream).substr(preamble.size()) == rest);
    EXPECT_EQ(preamble.substr(0, 7), "\r\n^IN\r\n");
    Model resumed_model(FIRST_HOLDER);
    resumed_model.run(preamble);
    ASSERT_EQ(resumed_model.state(), full_model.state()) << "preamble:\n" << preamble;
  }
}

// The resume points worth trying in a stream: the first lines, after every
// print and circle and the lines around them, the first lines of fills,
// every stride-th line, the last line and the end.
std::set<int64_t> resume_points(const std::string& full, int64_t stride) {
  const std::vector<size_t> starts = test::line_starts(full);
  const auto total = static_cast<int64_t>(starts.size()) - 1;
  std::set<int64_t> points;
  for (int64_t n = 0; n <= std::min<int64_t>(total, 40); ++n) points.insert(n);
  for (int64_t n = 0; n <= total; n += stride) points.insert(n);
  int kinds_seen[256] = {};
  for (int64_t k = 0; k < total; ++k) {
    const auto letter = static_cast<unsigned char>(full[starts[k]]);
    // Every kind of line the first few times, and the lines after it.
    if (starts[k + 1] - starts[k] > 2 && kinds_seen[letter]++ < 25) {
      for (int64_t d = 0; d <= 2; ++d) points.insert(std::min(total, k + d));
    }
  }
  points.insert(std::max<int64_t>(total - 1, 0));
  points.insert(total);
  return points;
}

TEST(Resume, PreambleRestoresWhatTheLinesBeforeLeft) {
  struct Case {
    const char* records;
    int64_t n;
    std::string preamble;
  };
  const Case cases[] = {
      // Nothing sent yet: initialised, white's pen, the pen at the origin.
      {"I,0,\nM,2,100,100,\n", 0, "\r\n^IN\r\nJ8\r\nM0,0\r\n"},
      // After the initialisation: its line scale as it sent it.
      {"I,0,\nM,2,100,100,\n", 2, "\r\n^IN\r\nB40\r\nJ8\r\nM0,0\r\n"},
      // A line type and a pen: sent again; a pen down after a draw.
      {"I,0,\nA,3,2,0,3,\nL,2,0,0,100,100,\nL,2,0,0,200,200,\n", 6,
       "\r\n^IN\r\nB40\r\nJ4\r\nL-2\r\nM40,11760\r\nD40,11760\r\n"},
      // The solid line type is what initialising gives: not sent.
      {"I,0,\nA,3,0,0,3,\nL,2,0,0,100,100,\nL,2,0,0,200,200,\n", 5, "\r\n^IN\r\nB40\r\nJ4\r\nM0,11800\r\n"},
      // After a circle the pen stands at the end of its turn.
      {"I,0,\nC,4,1000,1000,500,0,\nC,4,0,0,500,0,\n", 4, "\r\n^IN\r\nB40\r\nJ1\r\nM600,11400\r\n"},
      // A stroke cut in the middle of a fill: at the last stroke's end.
      {"I,0,\nO,1,3,\nB,5,0,0,1000,1000,1,\n", 5, "\r\n^IN\r\nB40\r\nJ4\r\nM20,11410\r\nD20,11410\r\n"},
      // After the plot's home command.
      {"I,0,\nL,2,0,0,100,100,\nE\nL,2,0,0,100,100,\n", 6, "\r\n^IN\r\nB40\r\nJ1\r\nM0,0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const Resumed r = resume(c.records, c.n);
    const std::string full = test::plot(c.records);
    const std::string rest = full.substr(test::line_starts(full)[static_cast<size_t>(c.n)]);
    ASSERT_GE(r.stream.size(), rest.size());
    EXPECT_EQ(r.stream.substr(r.stream.size() - rest.size()), rest);
    EXPECT_EQ(r.stream.substr(0, r.stream.size() - rest.size()), c.preamble);
  }
}

TEST(Resume, AfterAPrintTheBlanksMoveThePenAsFarAsThePrint) {
  // The text settings, then the pen where the print left it: a move to
  // where the print began and blanks that the plotter advances over.
  const std::string records =
      "I,0,\nF,6,0,2,12,0.5,3,0,\nM,2,1000,1000,\nS,-1,Ab,\nF,6,0,1,12,0,3,1,\nK,-1,\x88\x9f\x88\xa0,\n";
  const std::string full = test::plot(records);
  const std::vector<size_t> starts = test::line_starts(full);
  int prints = 0;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    if (full[starts[k]] != 'P') continue;
    ++prints;
    const Resumed r = resume(records, static_cast<int64_t>(k + 1));
    const std::string rest = full.substr(starts[k + 1]);
    const std::string preamble = r.stream.substr(0, r.stream.size() - rest.size());
    EXPECT_NE(preamble.find("\r\nP"), std::string::npos) << preamble;
    EXPECT_EQ(preamble.find_first_of("Ab"), std::string::npos) << preamble;
  }
  EXPECT_EQ(prints, 5);
  check_resumes(records, full, resume_points(full, 1), "text");
}

TEST(Resume, GeneratedSet) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  test::TempDir dir;
  const std::string command = test::cat("python3 '", KMF2PL_SOURCE_DIR, "/tools/gen-kmf' '", dir.path(),
                                        "' --count 24 --seed 17 >/dev/null");
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const std::string& path : test::files_in(dir.path(), ".kmf")) {
    const std::string records = test::records_of(test::read_file(path));
    const std::string full = test::plot(records);
    const auto lines = static_cast<int64_t>(test::line_starts(full).size()) - 1;
    check_resumes(records, full, resume_points(full, std::max<int64_t>(1, lines / 60)), path);
    ++files;
  }
  EXPECT_GT(files, 20);
}

TEST(Resume, BenchProfiles) {
  test::TempDir dir;
  // The fill profile's stream passes the channel's window of held-back
  // lines a few times over.
  for (const auto& [profile, size] : {std::pair{"line", "0.01"}, {"fill", "0.05"}, {"text", "0.02"}, {"mixed", "0.02"}}) {
    const std::string path = dir.file(std::string(profile) + ".kmf");
    const std::string command = test::cat("'", KMF_GEN_BINARY, "' ", profile, " ", size, " '", path, "' 3 >/dev/null");
    ASSERT_EQ(std::system(command.c_str()), 0) << profile;
    const std::string records = test::records_of(test::read_file(path));
    const std::string full = test::plot(records);
    const auto lines = static_cast<int64_t>(test::line_starts(full).size()) - 1;
    check_resumes(records, full, resume_points(full, std::max<int64_t>(1, lines / 80)), profile);
  }
}

// Relative moves for longer than the channel's window holds lines: where
// the pen stands is carried from one window to the next.
TEST(Resume, RelativeMovesPastTheWindow) {
  std::string records = "I,0,\nM,2,1000,1000,\n";
  for (int i = 0; i < 240000; ++i) records += i % 2 == 0 ? "N,2,300,-100,\n" : "N,2,-200,150,\n";
  records += "L,2,0,0,100,100,\n";
  const std::string full = test::plot(records);
  ASSERT_GT(full.size(), 2'000'000u);
  const int64_t total = test::count_lines(full);
  check_resumes(records, full, {0, 3, 4, 5, 60001, 120000, 200003, total - 3, total - 2, total - 1, total}, "moves");
}

}  // namespace
}  // namespace kmf2pl
