// Where a picture's bytes go: a file the canvas creates, or a descriptor or
// a stream that the caller owns (standard output).  The first write error
// is kept and every later write skipped, so that the one message names the
// cause.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace dxygl {

class ByteOutput {
 public:
  // Creates or truncates the file; opened() tells whether that worked and
  // error() why not.
  static ByteOutput create(const std::string& path);
  // Creates or truncates the file at the first write (or at the close, when
  // nothing was written), so that a picture that is never written leaves an
  // earlier file as it was; name is used in messages.
  static ByteOutput create_when_written(const std::string& path, std::string name);
  // Writes to fd, which stays open; name is used in messages.
  static ByteOutput borrow(int fd, std::string name);
  // Writes to out, which the caller keeps: a failed write or flush is "cannot
  // write NAME".
  static ByteOutput borrow(std::ostream& out, std::string name);

  ByteOutput(ByteOutput&& other) noexcept;
  ByteOutput& operator=(ByteOutput&&) = delete;
  ByteOutput(const ByteOutput&) = delete;
  ~ByteOutput();

  bool opened() const { return fd_ >= 0 || stream_ != nullptr || !later_path_.empty(); }
  // False once a write has failed.
  bool write(const unsigned char* data, size_t length);
  // Closes a created file (a borrowed descriptor stays open); false when
  // the close reports a failed write.
  bool close();
  // Empty, or what went wrong: "cannot write out.png: No space left on device".
  const std::string& error() const { return error_; }

 private:
  ByteOutput(int fd, bool owned, std::string name);
  // Creates the file that create_when_written named.
  bool create_now();
  void fail(const char* what, int error_number);

  int fd_;
  bool owned_;
  std::string name_;
  std::string later_path_;            // not yet created
  std::ostream* stream_ = nullptr;    // borrowed
  std::string error_;
};

}  // namespace dxygl
