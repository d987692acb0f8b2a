// A stream buffer that reads bytes held in memory, without a copy.
#pragma once

#include <streambuf>
#include <string_view>

namespace dxygl {

class ViewBuffer : public std::streambuf {
 public:
  // The get area of a stream buffer is of char, but one that is only read
  // from never writes to it: the bytes stay as they are.
  explicit ViewBuffer(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

}  // namespace dxygl
