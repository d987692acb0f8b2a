// A stream read twice: a picture that must know its sheet before it draws
// reads the stream once for the sheet and again to draw it.  A named
// regular file is read again from its start; anything else (standard input,
// a pipe) is copied to a temporary file while the first pass reads it, so
// that the memory stays bounded whatever the stream's size.
#pragma once

#include <fstream>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace dxyview {

class TwoPassInput {
 public:
  // in is a named regular file when rereadable.
  TwoPassInput(std::istream& in, bool rereadable) : in_(in), rereadable_(rereadable) {}

  // The stream for the first pass; nullptr, with the reason in error, when
  // no temporary file can be had for the copy.
  std::streambuf* first(std::string& error);
  // The stream again from its start; nullptr, with the reason in error,
  // when it cannot be read again.
  std::streambuf* second(std::string& error);

 private:
  // Hands out the source's bytes and writes each into the copy.
  class Tee : public std::streambuf {
   public:
    Tee(std::streambuf& source, std::filebuf& copy) : source_(source), copy_(copy), buffer_(CHUNK_BYTES) {}
    bool copy_failed() const { return copy_failed_; }

   protected:
    int_type underflow() override;

   private:
    static constexpr size_t CHUNK_BYTES = 64 * 1024;
    std::streambuf& source_;
    std::filebuf& copy_;
    std::vector<char> buffer_;
    bool copy_failed_ = false;
  };

  std::istream& in_;
  bool rereadable_;
  std::filebuf copy_;
  std::optional<Tee> tee_;
};

}  // namespace dxyview
