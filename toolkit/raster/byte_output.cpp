/*
 * Sends bytes to a file descriptor or a C++ stream through one interface, whether the target is
 * opened at once, opened late or lent by the caller. The first failure is stored as a message,
 * after which write returns false without touching the target. An owner of a file has to call
 * close to learn of a late failure, because the destructor drops that result.
 */
#include "raster/byte_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dxygl {

ByteOutput ByteOutput::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ByteOutput out(fd, true, path);
  if (fd < 0) out.fail("cannot create", errno);
  return out;
}

ByteOutput ByteOutput::create_when_written(const std::string& path, std::string name) {
  ByteOutput out(-1, true, std::move(name));
  out.later_path_ = path;
  return out;
}

ByteOutput ByteOutput::borrow(int fd, std::string name) { return ByteOutput(fd, false, std::move(name)); }

ByteOutput ByteOutput::borrow(std::ostream& stream, std::string name) {
  ByteOutput out(-1, false, std::move(name));
  out.stream_ = &stream;
  return out;
}

ByteOutput::ByteOutput(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}

// The source gives up its descriptor and stream, so its destructor has nothing to close and the
// file is closed once.
ByteOutput::ByteOutput(ByteOutput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(other.owned_),
      name_(std::move(other.name_)),
      later_path_(std::move(other.later_path_)),
      stream_(std::exchange(other.stream_, nullptr)),
      error_(std::move(other.error_)) {}

ByteOutput::~ByteOutput() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

// error_number 0: a stream's failure, whose cause is not known.
void ByteOutput::fail(const char* what, int error_number) {
  if (!error_.empty()) return;
  error_ = std::string(what) + " " + name_;
  if (error_number != 0) error_ += std::string(": ") + std::strerror(error_number);
}

bool ByteOutput::create_now() {
  fd_ = ::open(later_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // An empty path marks the one attempt as made; otherwise the next write would open the file
  // again and truncate what is there.
  later_path_.clear();
  if (fd_ < 0) fail("cannot create", errno);
  return fd_ >= 0;
}

bool ByteOutput::write(const unsigned char* data, size_t length) {
  if (!error_.empty()) return false;
  if (!later_path_.empty() && !create_now()) return false;
  if (stream_ != nullptr) {
    if (!stream_->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length))) fail("cannot write", 0);
    return error_.empty();
  }
  if (fd_ < 0) return false;
  while (length > 0) {
    const ssize_t n = ::write(fd_, data, length);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the data, and the loop goes on with the rest. A result of 0
    // counts as an I/O error, since repeating it could loop forever.
    if (n <= 0) {
      fail("cannot write", n < 0 ? errno : EIO);
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ByteOutput::close() {
  if (!later_path_.empty() && error_.empty()) create_now();
  if (stream_ != nullptr && error_.empty() && !stream_->flush()) fail("cannot write", 0);
  if (!owned_ || fd_ < 0) return error_.empty();
  // Forgotten before the close, so that the destructor cannot close the same number again, even
  // when this close fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail("cannot write", errno);
  return error_.empty();
}

}  // namespace dxygl
