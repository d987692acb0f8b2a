/*
 * Lets a stream be read twice, by seeking back or by replaying a temporary copy. For the copy,
 * first sets up a Tee that fills copy_ as the reader pulls chunks, and second rewinds copy_ and
 * returns it. So first must come before second, and the second pass holds only what the first one
 * pulled.
 */
#include "two_pass_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace dxyview {
namespace {

constexpr std::string_view TEMPORARY_FILE_FAILED = "cannot keep a copy of the stream: writing a temporary file failed";

// A new file of its own in the temporary folder ($TMPDIR or /tmp), opened
// for writing and reading and already unlinked, so that it goes with the
// program however that ends.
bool open_temporary(std::filebuf& file, std::string& error) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string path = (folder / "dxyview-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) {
    error = "cannot make a temporary file in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  file.open(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  // An open file outlives its name on POSIX: the data stays reachable through file until it is
  // closed.
  std::remove(path.c_str());
  if (!file.is_open()) error = "cannot open the temporary file " + path;
  return file.is_open();
}

}  // namespace

TwoPassInput::Tee::int_type TwoPassInput::Tee::underflow() {
  const std::streamsize got = source_.sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (got <= 0) return traits_type::eof();
  // A failed write is only noted, so the first pass still gets its bytes; second reports it.
  if (!copy_failed_ && copy_.sputn(buffer_.data(), got) != got) copy_failed_ = true;
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(buffer_[0]);
}

std::streambuf* TwoPassInput::first(std::string& error) {
  if (rereadable_) return in_.rdbuf();
  if (!open_temporary(copy_, error)) return nullptr;
  tee_.emplace(*in_.rdbuf(), copy_);
  return &*tee_;
}

std::streambuf* TwoPassInput::second(std::string& error) {
  if (rereadable_) {
    // seekg does nothing on a stream whose failbit is still set.
    in_.clear();
    if (in_.seekg(0)) return in_.rdbuf();
    error = "cannot read the stream again";
    return nullptr;
  }
  // The sync comes before the seek because buffered bytes may fail to reach the disk only now.
  if (!tee_ || tee_->copy_failed() || copy_.pubsync() != 0 || copy_.pubseekpos(0) != std::streampos(0)) {
    error = TEMPORARY_FILE_FAILED;
    return nullptr;
  }
  return &copy_;
}

}  // namespace dxyview
