// A cairo RGB24 image written as a PNG, its rows compressed by several
// threads at once.
//
// cairo writes a PNG through libpng, which tries five filters on every row
// and compresses at zlib's default level: for A3 at 150 dpi some 1.3 s on
// one processor, once everything is painted, and ten times that for the
// largest picture.  A plot is flat colour on white: unfiltered rows at
// zlib's fastest level come out a little smaller and take a quarter of the
// time (measured on a dense plot: 7.9 MB where cairo wrote 8.8 MB), and the
// rows fall into pieces that are compressed apart (each ends on a byte
// boundary with an empty stored block, which keeps the pieces one zlib
// stream) and written in order.
#pragma once

#include <cstdint>

#include "raster/byte_output.h"
#include "raster/capsules.h"

namespace dxygl {

// Rows of 0x00RRGGBB words as an 8-bit RGB PNG; false when a write fails
// (out says why) or zlib cannot start.
bool write_png(const PixelRows& image, ByteOutput& out, int threads);

}  // namespace dxygl
