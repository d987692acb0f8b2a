// kmf_gen: writes a large, valid KMF input for the benchmarks.
//
//   kmf_gen PROFILE SIZE_MB OUTFILE [SEED]
//
// PROFILE is line, fill, text or mixed; SIZE_MB the size to reach in units of
// 10^6 bytes (a fraction is allowed); SEED a number (default 1).  The same
// arguments always give the same bytes.  The file is the header line, a
// description line, an I record, records until the size is reached, and an
// E record.  A summary "records=N bytes=B" goes to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/splitmix64.h"

namespace {

constexpr int32_t PAGE_MAX = 29500;

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    return dxygl::splitmix64(state_);
  }
  // Uniform in [lo, hi].
  int32_t range(int32_t lo, int32_t hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
  }
  // True with probability percent / 100.
  bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }

 private:
  uint64_t state_;
};

int32_t clamp_page(int32_t v) { return v < 0 ? 0 : (v > PAGE_MAX ? PAGE_MAX : v); }

// Output in large blocks through write(2).
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { delete[] buffer_; }

  void text(std::string_view s) {
    reserve(s.size());
    std::memcpy(buffer_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void byte(char c) {
    reserve(1);
    buffer_[used_++] = c;
  }
  // The decimal of v and a comma.
  void field(int32_t v) {
    reserve(16);
    char* p = buffer_ + used_;
    if (v < 0) {
      *p++ = '-';
      v = -v;
    }
    char digits[12];
    int n = 0;
    uint32_t u = static_cast<uint32_t>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n != 0) *p++ = digits[--n];
    *p++ = ',';
    used_ = static_cast<size_t>(p - buffer_);
  }
  void end_line() { byte('\n'); }

  uint64_t total() const { return flushed_ + used_; }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr size_t SIZE = 4u << 20;

  void reserve(size_t n) {
    if (used_ + n > SIZE) flush();
  }
  void flush() {
    const char* p = buffer_;
    size_t left = used_;
    while (left != 0 && ok_) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        std::perror("kmf_gen: write");
        ok_ = false;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    flushed_ += used_;
    used_ = 0;
  }

  int fd_;
  char* buffer_ = new char[SIZE];
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  bool ok_ = true;
};

class Generator {
 public:
  Generator(Writer& w, uint64_t seed) : w_(w), rng_(seed) {}

  uint64_t records() const { return records_; }

  void init() { line("I,0,"); }
  void end() { line("E"); }

  // --- lines ---------------------------------------------------------------

  void colour_change() {
    int32_t c = rng_.range(0, 6);
    if (c == line_colour_) c = (c + 1) % 7;
    line_colour_ = c;
    start('A');
    w_.field(4);
    w_.field(rng_.chance(80) ? 0 : rng_.range(1, 3));
    w_.field(0);
    w_.field(c);
    finish();
  }
  void move() {
    x_ = rng_.range(0, PAGE_MAX);
    y_ = rng_.range(0, PAGE_MAX);
    start('M');
    w_.field(2);
    w_.field(x_);
    w_.field(y_);
    finish();
  }
  void relative_move() {
    const int32_t dx = rng_.range(-300, 300);
    const int32_t dy = rng_.range(-300, 300);
    x_ = clamp_page(x_ + dx);
    y_ = clamp_page(y_ + dy);
    start('N');
    w_.field(2);
    w_.field(dx);
    w_.field(dy);
    finish();
  }
  void line_to() {
    x_ = clamp_page(x_ + rng_.range(-200, 200));
    y_ = clamp_page(y_ + rng_.range(-200, 200));
    start('T');
    w_.field(2);
    w_.field(x_);
    w_.field(y_);
    finish();
  }
  void segment() {
    const int32_t x1 = clamp_page(x_ + rng_.range(-500, 500));
    const int32_t y1 = clamp_page(y_ + rng_.range(-500, 500));
    x_ = clamp_page(x1 + rng_.range(-300, 300));
    y_ = clamp_page(y1 + rng_.range(-300, 300));
    start('L');
    w_.field(4);
    w_.field(x1);
    w_.field(y1);
    w_.field(x_);
    w_.field(y_);
    finish();
  }
  void point() {
    start('P');
    w_.field(2);
    w_.field(rng_.range(0, PAGE_MAX));
    w_.field(rng_.range(0, PAGE_MAX));
    finish();
  }

  // One record of a line drawing: mostly short segments.
  void line_record() {
    const int r = rng_.range(0, 999);
    if (r < 8) {
      colour_change();
    } else if (r < 130) {
      move();
    } else if (r < 400) {
      segment();
    } else {
      line_to();
    }
  }

  // --- fills ---------------------------------------------------------------

  void fill_colour() {
    int32_t c = rng_.range(0, 6);  // 7 (white) is not filled by default
    if (c == fill_colour_) c = (c + 1) % 7;
    fill_colour_ = c;
    start('O');
    w_.field(1);
    w_.field(c);
    finish();
  }
  // flag 1: filled, 0: outline.  Sizes in 0.01 mm.
  void box(int flag, int32_t min_side, int32_t max_side) {
    const int32_t wdt = rng_.range(min_side, max_side);
    const int32_t hgt = rng_.range(min_side, max_side);
    const int32_t x1 = rng_.range(0, PAGE_MAX - wdt);
    const int32_t y1 = rng_.range(0, PAGE_MAX - hgt);
    start('B');
    w_.field(5);
    // Either corner first.
    if (rng_.chance(50)) {
      w_.field(x1);
      w_.field(y1);
      w_.field(x1 + wdt);
      w_.field(y1 + hgt);
    } else {
      w_.field(x1 + wdt);
      w_.field(y1 + hgt);
      w_.field(x1);
      w_.field(y1);
    }
    w_.field(flag);
    finish();
  }
  void circle(int flag, int32_t min_radius, int32_t max_radius) {
    const int32_t r = rng_.range(min_radius, max_radius);
    start('C');
    w_.field(4);
    w_.field(rng_.range(r, PAGE_MAX - r));
    w_.field(rng_.range(r, PAGE_MAX - r));
    w_.field(r);
    w_.field(flag);
    finish();
  }
  // A star-shaped polygon of 3 to max_vertices vertices around a centre, so
  // every line stays far below 254 characters.
  void polygon(int flag, int32_t min_radius, int32_t max_radius, int max_vertices) {
    const int n = rng_.range(3, max_vertices);
    const int32_t r = rng_.range(min_radius, max_radius);
    const int32_t cx = rng_.range(r, PAGE_MAX - r);
    const int32_t cy = rng_.range(r, PAGE_MAX - r);
    start('D');
    w_.field(2 * n + 2);
    w_.field(n);
    w_.field(flag);
    for (int i = 0; i < n; ++i) {
      // Vertices on a ring of n sectors, each at a random reach, so the
      // outline is a simple star polygon.  Integer sine table: 8 steps.
      static constexpr int32_t COS8[8] = {1000, 707, 0, -707, -1000, -707, 0, 707};
      const int sector = (i * 8) / n;
      const int32_t reach = rng_.range(r / 2, r);
      w_.field(clamp_page(cx + COS8[sector] * reach / 1000));
      w_.field(clamp_page(cy + COS8[(sector + 6) % 8] * reach / 1000));
    }
    finish();
  }

  // One record of a fill drawing: filled boxes, circles and polygons with
  // colour changes.  Sizes around 2000 units: a box of 2000 x 2000 makes about
  // 40 stroke lines, a circle of radius 2000 about 80 circles.
  void fill_record() {
    const int r = rng_.range(0, 99);
    if (r < 8) {
      fill_colour();
    } else if (r < 48) {
      box(1, 600, 3000);
    } else if (r < 83) {
      circle(1, 300, 1800);
    } else {
      polygon(1, 400, 1600, 8);
    }
  }

  // --- text ----------------------------------------------------------------

  void font() {
    start('F');
    w_.field(6);
    w_.byte(static_cast<char>('0' + rng_.range(0, 4)));
    w_.byte(',');
    w_.byte(static_cast<char>('0' + rng_.range(0, 3)));
    w_.byte(',');
    static constexpr int32_t SIZES[] = {8, 9, 10, 10, 10, 12, 12, 14, 18, 24};
    w_.field(SIZES[rng_.range(0, 9)]);
    w_.text(rng_.chance(70) ? "0," : "0.5,");
    w_.field(rng_.range(0, 6));
    w_.field(rng_.chance(85) ? 0 : 1);
    finish();
  }
  void text_string() {
    static constexpr std::string_view WORDS[] = {
        "Plot",  "axis", "Value", "2024", "x=",   "(mm)",   "Total", "SUM",  "rate%",
        "load",  "max",  "min",   "A-1",  "12.5", "Tokyo",  "Osaka", "pen",  "flow",
        "DXY",   "#3",   "grid",  "Q&A",  "1:50", "level",  "[kN]",  "mean", "sample",
    };
    start('S');
    w_.text("-1,");
    const int words = rng_.range(1, 6);
    for (int i = 0; i < words; ++i) {
      if (i != 0) w_.byte(' ');
      w_.text(WORDS[rng_.range(0, static_cast<int32_t>(std::size(WORDS)) - 1)]);
    }
    w_.byte(',');
    finish();
  }
  void kanji_string() {
    start('K');
    w_.text("-1,");
    const int chars = rng_.range(2, 12);
    for (int i = 0; i < chars; ++i) {
      // Level-1 kanji: lead 0x89 to 0x9F, trail 0x40 to 0xFC without 0x7F
      // and without 0x5C (which with a following n or r would read as an
      // escape pair).
      const char lead = static_cast<char>(rng_.range(0x89, 0x9F));
      int32_t trail = rng_.range(0x40, 0xFC);
      if (trail == 0x7F || trail == 0x5C) trail = 0x8B;
      w_.byte(lead);
      w_.byte(static_cast<char>(trail));
    }
    w_.byte(',');
    finish();
  }
  void text_record() {
    const int r = rng_.range(0, 99);
    if (r < 6) {
      font();
    } else if (r < 30) {
      move();
    } else if (r < 78) {
      text_string();
    } else {
      kanji_string();
    }
  }

  // --- mixed ---------------------------------------------------------------

  void mixed_record() {
    const int r = rng_.range(0, 999);
    if (r < 700) {
      line_record();
    } else if (r < 720) {
      relative_move();
    } else if (r < 740) {
      point();
    } else if (r < 750) {
      fill_colour();
    } else if (r < 790) {
      box(rng_.chance(50) ? 1 : 0, 300, 1500);
    } else if (r < 830) {
      circle(rng_.chance(50) ? 1 : 0, 200, 1000);
    } else if (r < 850) {
      polygon(rng_.chance(50) ? 1 : 0, 300, 1000, 12);
    } else if (r < 860) {
      font();
    } else if (r < 960) {
      text_string();
    } else {
      kanji_string();
    }
  }

 private:
  void start(char letter) {
    w_.byte(letter);
    w_.byte(',');
  }
  void finish() {
    w_.end_line();
    ++records_;
  }
  void line(std::string_view record) {
    w_.text(record);
    w_.end_line();
    ++records_;
  }

  Writer& w_;
  Random rng_;
  uint64_t records_ = 0;
  int32_t x_ = 10000;
  int32_t y_ = 10000;
  int32_t line_colour_ = 0;
  int32_t fill_colour_ = 7;
};

int usage() {
  std::fputs("usage: kmf_gen PROFILE SIZE_MB OUTFILE [SEED]\n"
             "  PROFILE: line, fill, text or mixed; SIZE_MB in units of 10^6 bytes\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return usage();
  const std::string_view profile = argv[1];
  char* end = nullptr;
  const double size_mb = std::strtod(argv[2], &end);
  if (end == argv[2] || *end != '\0' || !(size_mb > 0)) return usage();
  uint64_t seed = 1;
  if (argc == 5) {
    seed = std::strtoull(argv[4], &end, 10);
    if (end == argv[4] || *end != '\0') return usage();
  }
  void (Generator::*record)() = nullptr;
  if (profile == "line") {
    record = &Generator::line_record;
  } else if (profile == "fill") {
    record = &Generator::fill_record;
  } else if (profile == "text") {
    record = &Generator::text_record;
  } else if (profile == "mixed") {
    record = &Generator::mixed_record;
  } else {
    return usage();
  }

  const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "kmf_gen: cannot create %s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }
  const uint64_t target = static_cast<uint64_t>(size_mb * 1e6);
  bool ok = true;
  uint64_t records = 0;
  uint64_t bytes = 0;
  {
    Writer w(fd);
    w.text(" Kestro KMF file\n");
    w.text("kmf2pl benchmark input, profile ");
    w.text(profile);
    w.text(", seed ");
    w.text(std::to_string(seed));
    w.end_line();
    // One seed per profile and seed argument, so profiles differ.
    uint64_t mix = seed;
    for (char c : profile) mix = mix * 131 + static_cast<unsigned char>(c);
    Generator g(w, mix);
    g.init();
    // Shapes are filled and text is sized from the first record on.
    if (profile == "fill" || profile == "mixed") g.fill_colour();
    if (profile == "text" || profile == "mixed") g.font();
    // Leave room for the E record.
    while (w.total() + 2 < target) (g.*record)();
    g.end();
    records = g.records();
    ok = w.finish();
    bytes = w.total();
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) return 1;
  std::printf("records=%llu bytes=%llu\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(bytes));
  return 0;
}
