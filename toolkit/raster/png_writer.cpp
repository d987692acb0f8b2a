#include "raster/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

namespace dxygl {
namespace {

// Each piece is some 1 MB of rows before compression: enough that the
// dictionary that a piece starts without costs nothing to speak of, few
// enough bytes that the pieces in hand stay small.
constexpr size_t PIECE_BYTES = 1 << 20;
constexpr int LEVEL = Z_BEST_SPEED;
constexpr unsigned char FILTER_NONE = 0;

void put_u32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift & 0xFF));
}

// A PNG chunk: length, type, data, and the CRC of type and data.
bool write_chunk(ByteOutput& out, const char (&type)[5], const std::string& data) {
  std::string head;
  put_u32(head, static_cast<uint32_t>(data.size()));
  head.append(type, 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  std::string tail;
  put_u32(tail, static_cast<uint32_t>(crc));
  return out.write(reinterpret_cast<const unsigned char*>(head.data()), head.size()) &&
         out.write(reinterpret_cast<const unsigned char*>(data.data()), data.size()) &&
         out.write(reinterpret_cast<const unsigned char*>(tail.data()), tail.size());
}

// Rows first to end as the PNG holds them: a filter byte, then R, G, B.
std::vector<unsigned char> png_rows(const PixelRows& image, int first, int end) {
  const size_t row_bytes = 1 + 3 * static_cast<size_t>(image.width);
  std::vector<unsigned char> raw(row_bytes * static_cast<size_t>(end - first));
  unsigned char* p = raw.data();
  for (int row = first; row < end; ++row) {
    const uint32_t* pixel = image.data + static_cast<ptrdiff_t>(row) * image.stride;
    *p++ = FILTER_NONE;
    for (int x = 0; x < image.width; ++x) {
      *p++ = static_cast<unsigned char>(pixel[x] >> 16);
      *p++ = static_cast<unsigned char>(pixel[x] >> 8);
      *p++ = static_cast<unsigned char>(pixel[x]);
    }
  }
  return raw;
}

struct Piece {
  int first = 0, end = 0;  // rows
  bool last = false;
  std::string deflated;
  uLong adler = 0;
  size_t raw_bytes = 0;
  bool ok = false;
};

// A raw deflate stream of the piece's rows; every piece but the last ends
// with a sync flush, so that the next one's blocks follow on.
void compress(const PixelRows& image, Piece& piece) {
  const std::vector<unsigned char> raw = png_rows(image, piece.first, piece.end);
  piece.raw_bytes = raw.size();
  piece.adler = adler32_z(1, raw.data(), raw.size());
  z_stream z{};
  if (deflateInit2(&z, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  piece.deflated.resize(deflateBound(&z, raw.size()) + 16);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(piece.deflated.data());
  z.avail_out = static_cast<uInt>(piece.deflated.size());
  const int result = deflate(&z, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
  piece.ok = piece.last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
  piece.deflated.resize(z.total_out);
  deflateEnd(&z);
}

// The first piece here, each other on a thread of its own; where no thread
// can be had, here too.
void compress_together(const PixelRows& image, std::span<Piece> pieces) {
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < pieces.size(); ++i) {
    try {
      helpers.emplace_back(compress, std::cref(image), std::ref(pieces[i]));
    } catch (const std::system_error&) {
      compress(image, pieces[i]);
    }
  }
  compress(image, pieces[0]);
  for (std::thread& t : helpers) t.join();
}

std::string header(const PixelRows& image) {
  std::string ihdr;
  put_u32(ihdr, static_cast<uint32_t>(image.width));
  put_u32(ihdr, static_cast<uint32_t>(image.height));
  ihdr += std::string{8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, no filter choice, not interlaced
  return ihdr;
}

}  // namespace

bool write_png(const PixelRows& image, ByteOutput& out, int threads) {
  static constexpr unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!out.write(SIGNATURE, sizeof SIGNATURE) || !write_chunk(out, "IHDR", header(image))) return false;
  const size_t row_bytes = 1 + 3 * static_cast<size_t>(image.width);
  const int piece_rows = static_cast<int>(std::max<size_t>(1, PIECE_BYTES / row_bytes));
  uLong adler = 1;
  std::vector<Piece> pieces(static_cast<size_t>(std::max(1, threads)));
  for (int row = 0; row < image.height;) {
    const bool first = row == 0;
    // The next pieces, one a thread, compressed side by side.
    size_t count = 0;
    for (; count < pieces.size() && row < image.height; ++count) {
      Piece& piece = pieces[count];
      piece = Piece{};
      piece.first = row;
      piece.end = std::min(image.height, row + piece_rows);
      row = piece.end;
      piece.last = row >= image.height;
    }
    compress_together(image, std::span(pieces).first(count));
    for (size_t i = 0; i < count; ++i) {
      const Piece& piece = pieces[i];
      if (!piece.ok) return false;
      adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.raw_bytes));
      std::string data;
      // The zlib stream's header (deflate, 32 KB window, the fastest level)
      // before the first piece, its check value after the last.
      if (first && i == 0) data = {0x78, 0x01};
      data += piece.deflated;
      if (piece.last) put_u32(data, static_cast<uint32_t>(adler));
      if (!write_chunk(out, "IDAT", data)) return false;
    }
  }
  return write_chunk(out, "IEND", "");
}

}  // namespace dxygl
