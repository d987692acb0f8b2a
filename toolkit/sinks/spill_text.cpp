/*
 * Buffers text in memory, moves it to a temporary file in large blocks, and reads both back in
 * order.
 */
#include "sinks/spill_text.h"

namespace dxygl {

void SpillText::settle() {
  // Once no_file_ is set, text simply keeps growing in memory.
  if (text_.size() < SPILL_BYTES || no_file_) return;
  if (!file_) {
    file_.reset(std::tmpfile());
    if (!file_) {
      no_file_ = true;
      return;
    }
  }
  if (std::fwrite(text_.data(), 1, text_.size(), file_.get()) != text_.size()) {
    // Part of the text may be in the file: the whole is lost.
    failed_ = true;
    no_file_ = true;
    return;
  }
  spilled_ = true;
  text_.clear();
}

void SpillText::write_to(std::ostream& out) {
  read_back([&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
}

void SpillText::read_back(const std::function<void(std::string_view)>& take) {
  // The file holds the older bytes, so it goes first and the unspilled tail last.
  if (spilled_) {
    std::fflush(file_.get());
    std::rewind(file_.get());
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file_.get())) > 0) take({chunk, got});
  }
  if (!text_.empty()) take(text_);
}

}  // namespace dxygl
