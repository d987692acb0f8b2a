// Text (or any bytes) that is kept in a temporary file once it grows, so
// that a large plot costs disk rather than memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace dxygl {

// Stays in memory when no temporary file can be had.
class SpillText {
 public:
  std::string& text() { return text_; }
  bool empty() const { return text_.empty() && !spilled_; }
  // True when the temporary file failed and the text is lost.
  bool failed() const { return failed_; }
  // Moves the text to the file once it is large.
  void settle();
  void write_to(std::ostream& out);
  // Hands every byte to take in order, in pieces of any length.
  void read_back(const std::function<void(std::string_view)>& take);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  static constexpr size_t SPILL_BYTES = 1 << 20;

  std::string text_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool spilled_ = false;
  bool no_file_ = false;
  bool failed_ = false;
};

}  // namespace dxygl
