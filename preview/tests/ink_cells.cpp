// Compares the ink of two pictures of one sheet, cell by cell: the browser
// test's judge of whether dxyview's PNG shows what a browser shows of its
// SVG.
//
//   dxyview_ink_cells A.png B.png COLUMNS ROWS TOLERANCE
//
// Each picture is cut into COLUMNS x ROWS cells of equal shares of its width
// and height (so that pictures a pixel apart in size still compare), and a
// cell's ink in each of red, green and blue is the mean over its pixels of
// how far the channel is from white (0 white, 1 none of its light: black
// ink is full in all three, blue ink in red and green).  Cells agree when
// each of their inks differ by at most TOLERANCE plus a sixth of the
// larger.  Prints every cell that does not, and the largest difference;
// exits 0 when all agree, 1 when some do not, 2 when a picture cannot be
// read.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int CHANNELS = 3;

// The picture's ink in each cell and channel: cell by cell, row by row from
// the top, and red, green, blue in each.
struct CellInk {
  int columns = 0;
  int rows = 0;
  std::vector<double> ink;
};

bool read_cells(const char* path, int columns, int rows, CellInk& cells) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, cairo_status_to_string(cairo_surface_status(image)));
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::vector<double> sum(static_cast<size_t>(columns) * rows * CHANNELS, 0);
  std::vector<int64_t> count(sum.size() / CHANNELS, 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    const int cell_y = static_cast<int>(static_cast<int64_t>(y) * rows / height);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const size_t cell = static_cast<size_t>(cell_y) * columns + static_cast<size_t>(static_cast<int64_t>(x) * columns / width);
      for (int c = 0; c < CHANNELS; ++c) sum[cell * CHANNELS + c] += (255 - ((p >> (16 - 8 * c)) & 0xFF)) / 255.0;
      ++count[cell];
    }
  }
  cairo_surface_destroy(image);
  cells = {columns, rows, {}};
  for (size_t i = 0; i < sum.size(); ++i) cells.ink.push_back(count[i / CHANNELS] > 0 ? sum[i] / count[i / CHANNELS] : 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: dxyview_ink_cells A.png B.png COLUMNS ROWS TOLERANCE\n");
    return 2;
  }
  const int columns = std::atoi(argv[3]);
  const int rows = std::atoi(argv[4]);
  const double tolerance = std::atof(argv[5]);
  CellInk a;
  CellInk b;
  if (columns <= 0 || rows <= 0 || !read_cells(argv[1], columns, rows, a) || !read_cells(argv[2], columns, rows, b)) {
    return 2;
  }
  int differing = 0;
  int inked = 0;
  double largest = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      bool agree = true;
      bool ink = false;
      const size_t cell = (static_cast<size_t>(r) * columns + c) * CHANNELS;
      for (size_t i = cell; i < cell + CHANNELS; ++i) {
        const double difference = a.ink[i] > b.ink[i] ? a.ink[i] - b.ink[i] : b.ink[i] - a.ink[i];
        largest = std::max(largest, difference);
        ink = ink || a.ink[i] > tolerance || b.ink[i] > tolerance;
        agree = agree && difference <= tolerance + std::max(a.ink[i], b.ink[i]) / 6;
      }
      inked += ink;
      if (agree) continue;
      std::printf("cell %d,%d (column, row from the top left): ink %.4f %.4f %.4f and %.4f %.4f %.4f\n", c, r,
                  a.ink[cell], a.ink[cell + 1], a.ink[cell + 2], b.ink[cell], b.ink[cell + 1], b.ink[cell + 2]);
      ++differing;
    }
  }
  std::printf("%d of %d cells inked, %d differ; largest difference %.4f\n", inked, columns * rows, differing, largest);
  return differing == 0 ? 0 : 1;
}
