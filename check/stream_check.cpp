/*
 * Runs a saved file through the toolkit's strict reader and turns the first fault into a message.
 * The reader pulls its bytes from a stream buffer over the descriptor, which remembers a failed
 * read so that the loop can tell it from the real end of the file.
 */
#include "check/stream_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#include "reader/command_reader.h"

namespace kmf2pl {
namespace {

// The file from its start, for the reader, whatever its offset.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(int fd) : fd_(fd) {}
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    ssize_t got;
    do {
      // pread takes its own offset, so the descriptor's position stays as the caller left it.
      got = ::pread(fd_, buffer_.data(), buffer_.size(), offset_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      if (got < 0) error_ = errno;
      return traits_type::eof();
    }
    offset_ += got;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    // to_int_type keeps a byte of 0xFF apart from eof, which a plain signed char would not.
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  off_t offset_ = 0;
  int error_ = 0;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

}  // namespace

std::string check_saved_stream(int fd) {
  FileBuffer file(fd);
  dxygl::CommandReader reader(file);
  for (;;) {
    const dxygl::LineResult result = reader.next();
    // A failed read looks like the file's end to the reader.
    if (result != dxygl::LineResult::command && file.error() != 0) {
      return std::string("reading failed (") + std::strerror(file.error()) + ")";
    }
    if (result == dxygl::LineResult::end) return {};
    if (result == dxygl::LineResult::fault) {
      return "line " + std::to_string(reader.fault().line) + ": " + reader.fault().message;
    }
  }
}

}  // namespace kmf2pl
