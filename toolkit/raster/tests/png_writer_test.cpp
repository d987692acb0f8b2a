// The PNG writer against cairo's reader: every pixel back as it was, over
// images of one piece and of many, compressed on one thread and on several.
#include "raster/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture.h"

namespace dxygl {
namespace {

// Noise (which zlib cannot shorten), flat runs and white, row by row.
std::vector<uint32_t> sample_pixels(int width, int height, int stride) {
  std::vector<uint32_t> words(static_cast<size_t>(stride) * height, 0xDEADBEEF);
  uint64_t seed = 5;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const uint32_t noise = static_cast<uint32_t>(seed >> 40) & 0xFFFFFF;
      words[static_cast<size_t>(y) * stride + x] = y % 3 == 0 ? noise : (y % 3 == 1 ? 0x2040A0 : WHITE);
    }
  }
  return words;
}

TEST(PngWriter, CairoReadsBackEveryPixel) {
  struct Case {
    int width, height, threads;
  };
  // 1 MB pieces: 1000 x 700 is two of them, 3000 x 900 eight.
  for (const Case c : {Case{1, 1, 1}, Case{7, 5, 3}, Case{1000, 700, 1}, Case{1000, 700, 2}, Case{3000, 900, 3}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on " << c.threads << " threads");
    const int stride = c.width + 3;  // words past each row's end are not the image's
    std::vector<uint32_t> words = sample_pixels(c.width, c.height, stride);
    TempFile file(".png");
    ByteOutput out = ByteOutput::create(file.path());
    ASSERT_TRUE(write_png({words.data(), stride, c.width, c.height}, out, c.threads));
    ASSERT_TRUE(out.close());
    const Picture back = read_png(file.path());
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(back.at(x, y), words[static_cast<size_t>(y) * stride + x] & 0xFFFFFF) << "at " << x << ", " << y;
      }
    }
  }
}

TEST(PngWriter, AFailedWriteIsReported) {
  std::vector<uint32_t> words(64 * 64, WHITE);
  ByteOutput out = ByteOutput::create("/dev/full");
  EXPECT_FALSE(write_png({words.data(), 64, 64, 64}, out, 2) && out.close());
  EXPECT_NE(out.error(), "");
}

}  // namespace
}  // namespace dxygl
