// The converter's output previewed: kmf2pl turns a small metafile into a
// plotter stream, dxyview draws it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "run_support.h"

namespace dxyview {
namespace {

namespace fs = std::filesystem;

TEST(Pipeline, ConverterOutputPreviewsAsTheLinesOfTheMetafile) {
  const test::TempDir dir;
  const fs::path kmf = dir / "lines.kmf";
  const fs::path plt = dir / "lines.plt";
  const fs::path svg = dir / "lines.svg";
  // A red line from (10 mm, 10 mm) to (50 mm, 10 mm) of the metafile, which
  // the converter turns over onto the plotter's y axis at 295 mm.
  std::ofstream(kmf, std::ios::binary) << " Kestro KMF file\n"
                                       << "second line\n"
                                       << "I,0,\n"
                                       << "A,3,0,0,2,\n"
                                       << "L,4,1000,1000,5000,1000,\n"
                                       << "E,0,\n";
  const std::string command = std::string("'") + KMF2PL_BINARY + "' '" + kmf.string() + "' '" + plt.string() +
                              "' 2>/dev/null && '" + DXYVIEW_BINARY + "' '" + plt.string() + "' '" +
                              svg.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string picture = test::read_file(svg);
  EXPECT_EQ(test::path_data(picture), (std::vector<std::string>{"M400 11400L2000 11400"}));
  EXPECT_EQ(test::attribute(picture, "path", "stroke"), "#ff0000");

  const test::RunResult stats = test::run({"--stats", plt.string()});
  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_NE(stats.out.find("pen-down distance: 40 mm\n"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("bounding box: 10 285 to 50 285 mm (40 x 0 mm)\n"), std::string::npos) << stats.out;
}

}  // namespace
}  // namespace dxyview
