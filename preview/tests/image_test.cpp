// PNG and PDF previews: the format chosen by name or option, the sheet and
// the page, the two passes over a stream, and what fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "kanji_font.h"
#include "picture.h"
#include "run_support.h"

namespace dxyview {
namespace {

using dxygl::Picture;
using test::crlf_lines;
using test::read_file;
using test::run;
using test::TempDir;

namespace fs = std::filesystem;

constexpr std::string_view PNG_MAGIC = "\x89PNG\r\n\x1a\n";
constexpr std::string_view PDF_MAGIC = "%PDF-";
constexpr std::string_view SVG_MAGIC = "<?xml";
constexpr double POINTS_PER_MM = 72 / 25.4;

// Ink from 10 to 20 mm both ways: without paper a sheet of 20.3 mm, from
// 4.85 mm.
const std::string SQUARE = crlf_lines({"J1", "M400,400", "D800,400,800,800,400,800,400,400"});

bool starts_with(const std::string& text, std::string_view head) { return text.rfind(head, 0) == 0; }

std::string stream_file(const TempDir& dir, const std::string& stream) {
  const fs::path path = dir / "in.plt";
  std::ofstream(path, std::ios::binary) << stream;
  return path.string();
}

Picture png_of(const std::string& bytes) {
  dxygl::TempFile file(".png");
  std::ofstream(file.path(), std::ios::binary) << bytes;
  return dxygl::read_png(file.path());
}

// How far a pixel is from white: 0 to 1 in its darkest channel.
double ink(uint32_t rgb) {
  const uint32_t darkest = std::min({rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF});
  return (255 - darkest) / 255.0;
}

// A PDF tells when it was made.
std::string without_creation_date(std::string pdf) {
  const size_t at = pdf.find("/CreationDate (");
  if (at != std::string::npos) pdf.erase(at, pdf.find(')', at) - at);
  return pdf;
}

// The numbers of a PDF's first /MediaBox.
std::vector<double> media_box(const std::string& pdf) {
  const size_t at = pdf.find("/MediaBox [");
  if (at == std::string::npos) return {};
  std::istringstream numbers(pdf.substr(at + 11, 80));
  std::vector<double> box(4);
  for (double& v : box) numbers >> v;
  return box;
}

TEST(Image, TheFormatComesFromTheOptionElseTheOutputsExtension) {
  TempDir dir;
  const std::string input = stream_file(dir, SQUARE);
  struct FormatCase {
    std::vector<std::string> args;  // the output's name last
    std::string_view magic;
  };
  const FormatCase cases[] = {
      {{"out.png"}, PNG_MAGIC},
      {{"out.PDF"}, PDF_MAGIC},
      {{"out.svg"}, SVG_MAGIC},
      {{"out.txt"}, SVG_MAGIC},
      {{"out"}, SVG_MAGIC},
      {{"--format=png", "out.svg"}, PNG_MAGIC},
      {{"--format", "PDF", "out.png"}, PDF_MAGIC},
      {{"--format=svg", "out.pdf"}, SVG_MAGIC},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args.front());
    std::vector<std::string> args = c.args;
    const fs::path output = dir / c.args.back().c_str();
    args.back() = output.string();
    args.insert(args.begin(), input);
    const test::RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(starts_with(read_file(output), c.magic));
    fs::remove(output);
  }
  // Standard output is SVG unless the option says otherwise.
  EXPECT_TRUE(starts_with(run({}, SQUARE).out, SVG_MAGIC));
  EXPECT_TRUE(starts_with(run({"--format=png"}, SQUARE).out, PNG_MAGIC));
  EXPECT_TRUE(starts_with(run({"--format=pdf", "-o", "-"}, SQUARE).out, PDF_MAGIC));
}

TEST(Image, APngShowsTheSvgsSheetAtTheDpi) {
  struct SizeCase {
    std::vector<std::string> args;
    int width, height;
  };
  const SizeCase cases[] = {
      // 20.3 mm at 150 dpi is 119.9 pixels.
      {{"--format=png"}, 120, 120},
      {{"--format=png", "--dpi", "254"}, 203, 203},
      {{"--format=png", "--margin=0", "--dpi=254"}, 103, 103},
      {{"--format=png", "--paper", "A4L"}, 1754, 1240},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    const test::RunResult r = run(c.args, SQUARE);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture picture = png_of(r.out);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
  // The square's lower left corner at 254 dpi: 5 mm of margin and 0.15 mm of
  // pen in from the sheet's corner (4.85 mm), 51 and 151 pixels in.
  const Picture square = png_of(run({"--format=png", "--dpi=254"}, SQUARE).out);
  EXPECT_EQ(square.at(51, 151), dxygl::BLACK);
  EXPECT_EQ(square.at(100, 100), dxygl::WHITE);
  EXPECT_EQ(square.at(45, 157), dxygl::WHITE);
}

TEST(Image, ADpiBeyondWhatCanBeMadeIsLoweredWithAWarning) {
  // 1600.3 mm long: at 1000 dpi 63 004 pixels, more than the 32 767 a side
  // that an image can have.
  const test::RunResult r = run({"--format=png", "--margin=0", "--dpi=1000"}, crlf_lines({"M-32000,0", "D32000,0"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "dxyview: warning: a PNG of 1600.3 x 0.3 mm at 1000 dpi would have more pixels than can be made; "
            "drawn at 520 dpi\n");
  const Picture picture = png_of(r.out);
  EXPECT_EQ(picture.width, 32762);
  EXPECT_EQ(picture.height, 6);
}

TEST(Image, APdfPageIsThePaperOrTheSvgsSheetAtItsTrueSize) {
  const std::vector<double> a4 = media_box(run({"--format=pdf", "--paper", "A4"}, SQUARE).out);
  ASSERT_EQ(a4.size(), 4u);
  EXPECT_NEAR(a4[2], 595.28, 0.01);
  EXPECT_NEAR(a4[3], 841.89, 0.01);
  const std::vector<double> extent = media_box(run({"--format=pdf", "--margin=2"}, crlf_lines({"M0,0", "D2000,1000"})).out);
  ASSERT_EQ(extent.size(), 4u);
  // 50 x 25 mm of ink, 0.15 mm of pen and 2 mm of margin around.
  EXPECT_NEAR(extent[2], 54.3 * POINTS_PER_MM, 0.01);
  EXPECT_NEAR(extent[3], 29.3 * POINTS_PER_MM, 0.01);
}

TEST(Image, StandardInputAndAFileGiveTheSamePictureAndFigures) {
  TempDir dir;
  const std::string stream = crlf_lines({"J1", "M400,400", "D800,400", "Z", "J2", "D800,800", "J3", "C600,600,200,0,360"});
  const std::string input = stream_file(dir, stream);
  for (const char* format : {"--format=png", "--format=pdf"}) {
    SCOPED_TRACE(format);
    const test::RunResult piped = run({format, "--stats", "--lenient", "-o", "-"}, stream);
    const test::RunResult named = run({format, "--stats", "--lenient", "-o", "-", input});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(without_creation_date(piped.out), without_creation_date(named.out));
    // The figures and the warning once, as for the SVG, though the stream is
    // read twice.
    const test::RunResult svg = run({"--stats", "--lenient", "-o", "-"}, stream);
    EXPECT_EQ(piped.err, svg.err);
    EXPECT_EQ(named.err, svg.err);
  }
}

TEST(Image, FiguresBesideAPictureAreThoseOfTheSvg) {
  TempDir dir;
  const std::string input = stream_file(dir, SQUARE);
  for (const char* paper : {"--paper=A4", "--margin=3"}) {
    SCOPED_TRACE(paper);
    const test::RunResult svg = run({"--stats", paper, input, (dir / "out.svg").string()});
    const test::RunResult png = run({"--stats", paper, input, (dir / "out.png").string()});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, svg.out);
    EXPECT_EQ(png.err, "");
  }
}

// A drawing off the paper, a KMF metafile given by mistake, a stream cut
// off with the figures before the cut: told as for the SVG, on either pass.
TEST(Image, WhatIsToldIsWhatTheSvgTells) {
  struct TellCase {
    std::vector<std::string> args;
    std::string stream;
  };
  const TellCase cases[] = {
      {{"--paper=A4"}, crlf_lines({"J1", "M0,0", "D9000,0"})},
      {{}, " Kestro KMF file\nsecond line\nI,0,\nE,0,\n"},
      {{"--paper=A4"}, " Kestro KMF file\nsecond line\nI,0,\nE,0,\n"},
      {{"--stats", "-o", "-"}, "J1\r\nM0,0\r\nD10,10\r\nD20,2"},
      {{"--stats", "-o", "-", "--paper=A3"}, "J1\r\nM0,0\r\nD10,10\r\nD20,2"},
  };
  for (const TellCase& c : cases) {
    const test::RunResult svg = run(c.args, c.stream);
    ASSERT_NE(svg.err, "");
    for (const char* format : {"--format=png", "--format=pdf"}) {
      std::vector<std::string> args = c.args;
      args.push_back(format);
      const test::RunResult r = run(args, c.stream);
      EXPECT_EQ(r.status, svg.status);
      EXPECT_EQ(r.err, svg.err) << format << "\n" << c.stream;
    }
  }
}

TEST(Image, FailuresAreToldAndLeaveNoPicture) {
  TempDir dir;
  const fs::path earlier = dir / "earlier.png";
  std::ofstream(earlier, std::ios::binary) << "keep";
  struct FailureCase {
    std::vector<std::string> args;
    std::string stream;
    std::string message;
  };
  const FailureCase cases[] = {
      {{"-", "/nonexistent/out.png"}, SQUARE, "dxyview: cannot create \"/nonexistent/out.png\": No such file or directory\n"},
      {{"--paper=A4", "-", "/nonexistent/out.pdf"}, SQUARE,
       "dxyview: cannot create \"/nonexistent/out.pdf\": No such file or directory\n"},
      {{"-", earlier.string()}, crlf_lines({"M0,0", "D1,1", "Y"}), "dxyview: line 3: unknown command \"Y\"\n"},
      {{"--paper=A4", "-", earlier.string()}, crlf_lines({"M0,0", "D1,1", "Y"}), "dxyview: line 3: unknown command \"Y\"\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.message);
    const test::RunResult r = run(c.args, c.stream);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_file(earlier), "keep");

  const test::RunResult unknown = run({"--format=gif"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "dxyview: unknown format \"gif\" (svg, png, pdf)\nTry \"dxyview --help\".\n");
  const test::RunResult no_dpi = run({"--dpi", "0"});
  EXPECT_EQ(no_dpi.status, 1);
  EXPECT_EQ(no_dpi.err, "dxyview: option --dpi: \"0\" is no positive number\nTry \"dxyview --help\".\n");
}

// The demo's points (the metafile's P records at 275, 255 mm and beside)
// are a pen's width across at the default dpi, as in the SVG.
TEST(Image, TheDemosPointsShow) {
  TempDir dir;
  const fs::path plt = dir / "demo.plt";
  const std::string command = std::string("'") + KMF2PL_BINARY + "' '" + DEMO_KMF + "' '" + plt.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const fs::path png = dir / "demo.png";
  const test::RunResult r = run({"--paper=A3L", plt.string(), png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture picture = dxygl::read_png(png.string());
  ASSERT_EQ(picture.width, 2480);
  // The converter turns the metafile over at 295 mm; pixels at 150 dpi.
  constexpr double PX_PER_MM = 150 / 25.4;
  for (const auto& [x_mm, y_mm] : {std::pair{275.0, 40.0}, {280.0, 30.0}, {275.0, 20.0}}) {
    SCOPED_TRACE(x_mm + y_mm);
    const int x = static_cast<int>(x_mm * PX_PER_MM);
    const int y = static_cast<int>((297 - y_mm) * PX_PER_MM);
    // The ink across the point's row, in pixels: how far from white each is.
    double across = 0;
    for (int dy = -3; dy <= 3; ++dy) {
      double row = 0;
      for (int dx = -3; dx <= 3; ++dx) row += ink(picture.at(x + dx, y + dy));
      across = std::max(across, row);
    }
    // A row of pixels through a disc inks a little less than its diameter.
    EXPECT_GE(across, 0.3 * PX_PER_MM * 0.8);
  }
}

// "漢" and "字" in 10 mm cells from (10, 10) mm, in a frame of 60 x 30 mm
// that makes the sheet: at 254 dpi, ten pixels a millimetre from 0.15 mm
// left of the frame and 0.15 mm above it.
const std::string TWO_KANJI = crlf_lines({"J1", "M0,0", "D2400,0,2400,1200,0,1200,0,0", "S10", "M400,400",
                                          "P\x1bK4A;z\x1bH"});

// The inked pixels of the k-th cell, row by row.
std::vector<bool> cell_ink(const Picture& picture, int k) {
  std::vector<bool> inked;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) inked.push_back(ink(picture.at(101 + 100 * k + x, 102 + y)) > 0.5);
  }
  return inked;
}

TEST(Image, TwoKanjiGiveDifferentInkInsideTheirCells) {
  if (find_installed_kanji_font() == nullptr) GTEST_SKIP() << "no Japanese font to draw with";
  const test::RunResult r = run({"--format=png", "--margin=0", "--dpi=254"}, TWO_KANJI);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Picture picture = png_of(r.out);
  ASSERT_EQ(picture.width, 603);
  const std::vector<bool> kan = cell_ink(picture, 0);
  const std::vector<bool> ji = cell_ink(picture, 1);
  const auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
  EXPECT_GT(count(kan), 1500);
  EXPECT_GT(count(ji), 1000);
  int differ = 0;
  for (size_t i = 0; i < kan.size(); ++i) differ += kan[i] != ji[i];
  // Boxes would be the same in both cells.
  EXPECT_GT(differ, 1000);
}

TEST(Image, WithoutAFontBoxesAndOneWarningThoughTheStreamIsReadTwice) {
  const RunEnvironment no_font{.find_kanji_font = [] { return std::unique_ptr<dxygl::OutlineFont>(); }};
  const test::RunResult r = run({"--format=png", "--margin=0", "--dpi=254"}, TWO_KANJI, no_font);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, no_kanji_font_warning() + "\n");
  const Picture picture = png_of(r.out);
  EXPECT_EQ(cell_ink(picture, 0), cell_ink(picture, 1));
}

}  // namespace
}  // namespace dxyview
