// Reading back what a canvas wrote, for the tests.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/cairo_canvas.h"

namespace dxygl {

// A file in the test's temporary folder, removed at the end.
class TempFile {
 public:
  explicit TempFile(const char* suffix) {
    path_ = testing::TempDir() + "dxygl_raster_XXXXXX" + suffix;
    const int fd = mkstemps(path_.data(), static_cast<int>(std::string(suffix).size()));
    if (fd >= 0) ::close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
};

inline constexpr uint32_t WHITE = 0xFFFFFF;
inline constexpr uint32_t BLACK = 0x000000;

// The pixels of a PNG as 0xRRGGBB, row by row from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool inked(int x, int y) const { return at(x, y) != WHITE; }
};

inline Picture read_png(const std::string& path) {
  Picture picture;
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    picture.width = cairo_image_surface_get_width(image);
    picture.height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < picture.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(image);
  return picture;
}

// A canvas on a file, failing the test when it cannot be made.
inline std::unique_ptr<CairoCanvas> png_canvas(const TempFile& file, const SheetArea& area, double dpi) {
  CairoCanvas::Opened opened = CairoCanvas::open_png(ByteOutput::create(file.path()), area, dpi);
  EXPECT_EQ(opened.error, "");
  return std::move(opened.canvas);
}

}  // namespace dxygl
